#pragma once

#include <QString>

// File dialog filters from the language file's Windows form: "text|patterns|text|patterns||",
// patterns separated by ';', "*.*" for every file. Returns the Qt form "text (patterns);;...".
QString FileDialogFilter(const QString& strWindowsFilter);
