// Register fields of the maintenance pages.
#include "protocol/catalog/FieldCatalog.h"

void AddMaintenanceFields(CFieldTable& table)
{
    (void)table;
}
