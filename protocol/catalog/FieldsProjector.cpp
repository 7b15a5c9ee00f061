// Register fields of the projector pages.
#include "protocol/catalog/FieldCatalog.h"

void AddProjectorFields(CFieldTable& table)
{
    (void)table;
}
