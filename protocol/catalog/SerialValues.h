#pragma once

#include "protocol/catalog/FieldCatalog.h"

// The serial line settings as the controller codes them, shared by every area that stores a
// port's format (projector ports, the controller's own ports, the external protocol rows).
namespace SerialValues
{
inline constexpr stFIELDVALUE s_aBaud[] = {
    {0, "600"},    {1, "1200"},   {2, "2400"},   {3, "4800"},   {4, "9600"},
    {5, "14400"},  {6, "19200"},  {7, "28800"},  {8, "38400"},  {9, "56000"},
    {10, "57600"}, {11, "115200"}, {12, "128000"}, {13, "256000"},
};
inline constexpr stFIELDVALUE s_aDataBits[] = {
    {0, "8"},
    {1, "9"},
};
inline constexpr stFIELDVALUE s_aStopBits[] = {
    {0, "1"},
    {1, "0.5"},
    {2, "2"},
    {3, "1.5"},
};
inline constexpr stFIELDVALUE s_aParity[] = {
    {0, "none"},
    {1, "odd"},
    {2, "even"},
};
} // namespace SerialValues
