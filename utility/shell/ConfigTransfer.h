#pragma once

#include <functional>

#include <QDate>
#include <QString>
#include <QStringList>

#include "protocol/ConfigImport.h"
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
    // The least share of a page's area a picture of it holds in ink; an empty page holds none.
    static constexpr double s_dPageInk = 0.01;
    // Exports go into this folder of the data folder unless the user picks another.
    static constexpr const char* s_pszExportFolder = "export";
    // An import names at most this many differing registers.
    static constexpr int s_nListedDiffs = int(ConfigImport::s_nListed);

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
    // the file was written (a picture that fails only costs its number); the names of the
    // pictures that were saved and hold their page go to pvPictures.
    int WriteExport(const QString& strFile, const stKORDEXIDENT& ident,
                    const stKORDEXCONFIG& config, QStringList* pvPictures = nullptr);
    // Asks for a file and imports it.
    void Import();
    // Checks the file, reads what the controller holds, writes the blocks that differ from the
    // file and applies them; then the import's blocks are read back confirmed (the pages show
    // them) and compared with the file, and the result is reported (CImportRunner). Returns 1 when the import has
    // started, 0 when the file was refused, unreadable or held no usable record. Lines that
    // were ignored are counted on the status line.
    int ImportFrom(const QString& strFile);

    // The registers of the import's writes where the controller's record differs from the
    // file's, each with the fields it holds and the file's and the controller's byte (the
    // first s_nListedDiffs of them, as kordexctl's import lists them), and their number.
    static QStringList DifferingRegisters(const stKORDEXCONFIG& file, const stKORDEXCONFIG& have,
                                          bool bNetwork, int* pnCount);
    // "<controller name> <yyyy-MM-dd>.<extension>", with characters that cannot stand in a
    // file name replaced.
    static QString DefaultFileName(const QString& strController, const QDate& date,
                                   const QString& strExtension);

    // "name (NN).png" beside the configuration file, from its name without the extension.
    static QString PictureName(const QString& strFile, int nNumber);
    // The numbers of the export's pictures that are not among vPictures (those that hold their
    // page), as text.
    static QStringList MissingPictures(const QString& strFile, const QStringList& vPictures);
    // The file dialog filter of the text key "IDS_FILTER" (Windows form "text|pattern|...")
    // in the form the Qt dialogs take, and the default extension.
    static QString DialogFilter(const QString& strWindowsFilter);
    static QString DefaultExtension();

private:
    // The data folder's export folder, created when missing (the home folder without one).
    QString ExportFolder() const;

    CMainForm& m_form;
};
