#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "protocol/KordexInfo.h"

class CMainForm;

// The whole-configuration export and import of the main form: the configuration file with the
// pictures of the pages beside it, and the import that writes a file's register blocks to the
// controller.
class CConfigTransfer
{
public:
    // Pictures of one export: tabs 0-7, six views of the sound page, tabs 9-11.
    static constexpr int s_nPictures = 17;
    static constexpr const char* s_pszInitialFolder = "ORVENT";

    explicit CConfigTransfer(CMainForm& form) : m_form(form) {}

    // Asks for a file name and exports to it.
    void Export();
    // Reads the configuration a second time and, once every block is confirmed, writes the
    // file and the pictures (WriteExport). fnDone(1, {}) when written; fnDone(0, reason) when
    // nothing was written: the reads never agreed (the reason lists the register addresses),
    // the link ended or the file could not be written. The interface stays responsive.
    void StartExport(const QString& strFile,
                     std::function<void(int nResult, const QString& strReason)> fnDone,
                     QStringList* pvPictures = nullptr);
    // Writes the configuration file from a confirmed record and the pictures. Returns 1 when
    // the file was written (a picture that fails only costs its number); the pictures' names
    // go to pvPictures.
    int WriteExport(const QString& strFile, const stKORDEXIDENT& ident,
                    const stKORDEXCONFIG& config, QStringList* pvPictures = nullptr);
    // Asks for a file and imports it.
    void Import();
    // Reads the file into the record and writes it to the controller. Returns 1 when the
    // writes were queued, 0 when the file was refused, unreadable or held no usable record.
    // Lines that were ignored are counted on the status line.
    int ImportFrom(const QString& strFile);

    // "name (NN).png" beside the configuration file, from its name without the extension.
    static QString PictureName(const QString& strFile, int nNumber);
    // The file dialog filter of the text key "IDS_FILTER" (Windows form "text|pattern|...")
    // in the form the Qt dialogs take, and the default extension.
    static QString DialogFilter(const QString& strWindowsFilter);
    static QString DefaultExtension();

private:
    QString InitialFolder() const;

    CMainForm& m_form;
};
