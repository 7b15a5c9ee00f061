// Register fields of the lcd pages.
#include "protocol/catalog/FieldCatalog.h"

void AddLcdFields(CFieldTable& table)
{
    (void)table;
}
