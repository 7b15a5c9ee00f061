// Register fields of the sound pages.
#include "protocol/catalog/FieldCatalog.h"

void AddSoundFields(CFieldTable& table)
{
    (void)table;
}
