/*
 * Writes the configuration to a file with numbered pictures of the pages beside it, and brings
 * such a file back to the controller. Export asks for a name and hands over to CExportConfirm;
 * when that reports back, the pictures saved are checked against the full set. ImportFrom checks
 * the file, asks about the network block, has the controller read again and only then starts
 * CImportRunner. Both finish after the calling function has returned, so their callbacks hold
 * copies and the form's pointer, not references to locals.
 */
#include "utility/shell/ConfigTransfer.h"

#include <memory>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>

#include "common/AtomicFile.h"
#include "protocol/ConfigFile.h"
#include "protocol/ConfigImport.h"
#include "protocol/ImportRun.h"
#include "protocol/KordexFunc.h"
#include "utility/base/FileFilter.h"
#include "utility/controls/CaptureImage.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/TabPage.h"
#include "utility/base/LangText.h"
#include "utility/shell/ExportConfirm.h"
#include "utility/shell/ImportRunner.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/base/PageNotices.h"

namespace
{
// The sound page is pictured in six views.
constexpr int s_nSoundViews = 6;
} // namespace

// Only the last suffix is cut: "hall.v2.cfg" with 3 gives "hall.v2 (03).png". WriteExport and
// MissingPictures both name pictures through here, so their names match.
QString CConfigTransfer::PictureName(const QString& strFile, int nNumber)
{
    const QFileInfo info(strFile);
    QString strBase = strFile;
    const QString strSuffix = info.suffix();
    // A name that starts with a dot is kept whole, as cutting at its only dot would leave nothing
    // before the number. A name without a dot has nothing to cut.
    if (!info.fileName().startsWith(QLatin1Char('.')) && info.fileName().contains(QLatin1Char('.')))
        strBase.chop(strSuffix.size() + 1);
    return QStringLiteral("%1 (%2).png").arg(strBase).arg(nNumber, 2, 10, QLatin1Char('0'));
}

QString CConfigTransfer::DialogFilter(const QString& strWindowsFilter)
{
    return FileDialogFilter(strWindowsFilter);
}

// One text key serves both purposes: its caption is the extension, its body the dialog's filter.
QString CConfigTransfer::DefaultExtension()
{
    return LangText::Caption("IDS_FILTER");
}

// The folder name is appended without a separator, so the data folder has to end in one. mkpath
// also succeeds when the folder exists; the home folder is used only when it can't be made.
QString CConfigTransfer::ExportFolder() const
{
    const QString& strData = m_form.App().DataFolder();
    if (strData.isEmpty())
        return QDir::homePath();
    const QString strFolder = strData + QLatin1String(s_pszExportFolder);
    return QDir().mkpath(strFolder) ? strFolder : QDir::homePath();
}

// "Hall/2" becomes "Hall_2" before the date is added. The name is trimmed first, so one of blanks
// alone counts as empty.
QString CConfigTransfer::DefaultFileName(const QString& strController, const QDate& date,
                                         const QString& strExtension)
{
    QString strName = strController.trimmed();
    for (QChar& ch : strName)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') ||
            ch.category() == QChar::Other_Control)
            ch = QLatin1Char('_');
    // An empty name becomes "KORDEX", and ".lab" becomes "KORDEX.lab", which keeps the file from
    // being hidden on Unix systems.
    if (strName.isEmpty() || strName.startsWith(QLatin1Char('.')))
        strName.prepend(QLatin1String("KORDEX"));
    strName += QLatin1Char(' ') + date.toString(Qt::ISODate);
    if (!strExtension.isEmpty())
        strName += QLatin1Char('.') + strExtension;
    return strName;
}

void CConfigTransfer::Export()
{
    QString strController;
    {
        CKordexFunc& func = m_form.App().Func();
        // The lock covers only the copying of the name and ends with this block. Held further, it
        // would stay taken for as long as the user leaves the file dialog open. Without an
        // identity the name stays empty and DefaultFileName supplies one.
        auto lock = func.LockInfo();
        if (const stKORDEXIDENT* pIdent = func.GetIdentity())
            strController = QString::fromStdString(ConfigFile::DeviceNameUtf8(*pIdent));
    }
    const QString strExtension = DefaultExtension();
    const QString strProposed =
        ExportFolder() + QLatin1Char('/') +
        DefaultFileName(strController, QDate::currentDate(), strExtension);
    QString strFile =
        CMsgBox::GetSaveFileName(&m_form, LangText::Text("IDC_BUTTON_SAVE"), strProposed,
                                 DialogFilter(LangText::Body("IDS_FILTER")));
    if (strFile.isEmpty())
        return;
    // Adds the extension only where the chosen name has no suffix at all; "hall.v2" stays as it
    // is.
    if (QFileInfo(strFile).suffix().isEmpty() && !strExtension.isEmpty())
        strFile += QLatin1Char('.') + strExtension;
    CMainForm* pForm = &m_form;
    // The list has to outlive this function, because the pictures are taken later. The callback's
    // copy of the shared pointer keeps it alive, while StartExport gets only the bare pointer.
    auto pvPictures = std::make_shared<QStringList>();
    StartExport(strFile,
                [pForm, strFile, pvPictures](int nResult, const QString& strReason)
                {
                    if (nResult != 1)
                    {
                        CMsgBox::ShowFormatted(pForm, "IDS_MSG_EXPORT_UNCONFIRMED",
                                               LangText::Format("IDS_MSG_EXPORT_UNCONFIRMED",
                                                                strReason.toStdString()),
                                               QMessageBox::Critical);
                        return;
                    }
                    // Done is said only once the file is there and every picture holds its
                    // page.
                    const QStringList lstMissing = MissingPictures(strFile, *pvPictures);
                    if (lstMissing.isEmpty())
                        CMsgBox::ShowFormatted(pForm, "IDS_MSG_EXPORT_DONE",
                                               LangText::Format("IDS_MSG_EXPORT_DONE",
                                                                QDir::toNativeSeparators(strFile),
                                                                s_nPictures),
                                               QMessageBox::Information);
                    else
                        CMsgBox::ShowFormatted(
                            pForm, "IDS_MSG_EXPORT_PICTURES_MISSING",
                            LangText::Format("IDS_MSG_EXPORT_PICTURES_MISSING",
                                             QDir::toNativeSeparators(strFile),
                                             lstMissing.join(QStringLiteral(", "))),
                            QMessageBox::Warning);
                },
                pvPictures.get());
}

// Names are compared as whole strings, so strFile must be exactly the path given to WriteExport,
// extension included. An empty list of pictures returns all the numbers, 1 to 17.
QStringList CConfigTransfer::MissingPictures(const QString& strFile, const QStringList& vPictures)
{
    QStringList lstMissing;
    for (int n = 1; n <= s_nPictures; ++n)
        if (!vPictures.contains(PictureName(strFile, n)))
            lstMissing << QString::number(n);
    return lstMissing;
}

// Returns before the export is done; the outcome comes through fnDone. A list passed in pvPictures
// must stay valid until then, and null is allowed.
void CConfigTransfer::StartExport(const QString& strFile,
                                  std::function<void(int, const QString&)> fnDone,
                                  QStringList* pvPictures)
{
    CExportConfirm::Start(m_form, strFile, pvPictures, std::move(fnDone));
}

int CConfigTransfer::WriteExport(const QString& strFile, const stKORDEXIDENT& ident,
                                 const stKORDEXCONFIG& config, QStringList* pvPictures)
{
    // The configuration goes first: if it can't be written, no tab is switched and no picture
    // taken.
    if (ConfigFile::WriteFile(strFile.toStdString(), ident, config) != 1)
        return 0;

    QTabWidget* pTab = m_form.Tabs();
    const int nActive = pTab->currentIndex();
    int nNumber = 0;
    auto capture = [&]
    {
        // Counts before anything can fail, so a lost picture leaves a gap and the others keep
        // their numbers: if the third fails, the fourth is still "(04)".
        ++nNumber;
        // What the choice of a tab or a view asked of the layouts is done before the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Paints at once; update() would only queue the painting for an event loop that this
        // function doesn't return to between pictures.
        m_form.repaint();
        const QString strPicture = PictureName(strFile, nNumber);
        CCaptureImage image;
        if (image.Capture(&m_form) == 0)
            return;
        // A picture counts only when it holds its page, not just the tab bar over an empty one.
        const QWidget* pShown = pTab->currentWidget();
        // The picture shows the whole form, so the page's rectangle is mapped to the form's
        // coordinates before its ink is measured. The null check has to come first, as the rest
        // uses the page.
        const bool bHoldsPage =
            pShown != nullptr && pShown->isVisible() &&
            CCaptureImage::InkShare(image.Image(),
                                    QRect(pShown->mapTo(&m_form, QPoint()), pShown->size())) >=
                s_dPageInk;
        // Save stands first in the condition, so a picture of an empty page is still written, only
        // not listed. Tested after bHoldsPage, it would not be saved at all.
        if (image.Save(strPicture) == CCaptureImage::SaveOk && bHoldsPage && pvPictures != nullptr)
            pvPictures->append(strPicture);
    };
    // The tabs before the sound page take numbers 1 to 8, its views 9 to 14 and the tabs after it
    // 15 to 17. A change to the tabs or views needs s_nPictures changed too, or MissingPictures
    // reports wrong numbers.
    for (int nTab = 0; nTab <= CMainForm::TAB_UPDATE; ++nTab)
    {
        pTab->setCurrentIndex(nTab);
        if (nTab != CMainForm::TAB_SOUND)
        {
            capture();
            continue;
        }
        CTabPage* pNotices = m_form.Page(nTab);
        const int nViews = pNotices != nullptr ? pNotices->PictureViews() : 0;
        // Runs six times even if the page offers fewer views or is null. The extra pictures repeat
        // what is shown, which keeps the numbers of the later tabs fixed.
        for (int nView = 0; nView < s_nSoundViews; ++nView)
        {
            if (nView < nViews)
                pNotices->SelectPictureView(nView);
            capture();
        }
        if (nViews > 0)
            pNotices->SelectPictureView(-1);
    }
    // Puts the user back on the tab that was open before the pictures.
    pTab->setCurrentIndex(nActive);
    // Syncs the folder once, after the last picture, so that the new directory entries reach the
    // disk and not just the files' contents.
    AtomicFile::SyncFolder(QFile::encodeName(QFileInfo(strFile).absolutePath()).toStdString());
    return 1;
}

void CConfigTransfer::Import()
{
    const QString strFile =
        CMsgBox::GetOpenFileName(&m_form, LangText::Text("IDC_BUTTON_LOAD"), ExportFolder(),
                                 DialogFilter(LangText::Body("IDS_FILTER")));
    if (strFile.isEmpty())
        return;
    ImportFrom(strFile);
}

// Everything that can refuse the file happens before the controller is read again, so a refused
// file changes nothing there.
int CConfigTransfer::ImportFrom(const QString& strFile)
{
    CKordexFunc& func = m_form.App().Func();
    const std::string strPath = strFile.toStdString();
    ConfigFile::stCONFIGPARSE parse;
    // These two records serve only the check and go when this function returns; the runner started
    // later gets the path, not the parsed data.
    auto pFile = std::make_unique<stKORDEXCONFIG>();
    auto pHeld = std::make_unique<stKORDEXCONFIG>();
    const CImportRun::eFile eFile = CImportRun::Check(
        CImportRunner::Parse(func, strPath, pFile.get(), pHeld.get(), &parse), parse);
    // Only Usable goes on; each other result shows its message and returns 0 before any question
    // is asked.
    switch (eFile)
    {
    case CImportRun::eFile::Usable:
        break;
    case CImportRun::eFile::WrongController:
    case CImportRun::eFile::NotConfig:
        CMsgBox::Show(&m_form,
                      eFile == CImportRun::eFile::NotConfig ? "IDS_MSG_ENVFILE_NOTCONFIG"
                                                            : "IDC_MSG_ENVFILE_ERROR",
                      QMessageBox::Critical);
        return 0;
    case CImportRun::eFile::NoRecord:
    case CImportRun::eFile::Unreadable:
        // Writing the unchanged record back would look like a successful import.
        CMsgBox::Show(&m_form, eFile == CImportRun::eFile::NoRecord ? "IDS_MSG_ENVFILE_NORECORD"
                                                                     : "IDS_MSG_ENVFILE_UNREADABLE",
                      QMessageBox::Critical);
        return 0;
    }
    // Ignored lines don't stop the import. The notice stays three times as long as usual, since
    // the import goes on meanwhile.
    if (parse.nIgnored != 0)
        m_form.SetStatus(LangText::Format("IDS_MSG_ENVFILE_IGNORED", parse.nIgnored), Qt::red,
                         CMainForm::s_nMessageMs * 3);

    // Writing another controller's network block can cut this link: Enter keeps it.
    bool bNetwork = false;
    // Without a network block in the file nothing is asked and bNetwork stays false.
    if (parse.bNetwork)
        bNetwork = CMsgBox::Show(&m_form, "IDC_MSG_ENVFILE_ETH", QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
    // What the controller holds now is read first (another tool may have changed it), so that
    // only what differs from the file is written, as kordexctl does. The pages are locked from
    // here until the import is read back.
    CMainForm* pForm = &m_form;
    // The result says only whether the reading could be started; a failure after that is reported
    // by the callback's message box, when 1 has already been returned. The timer is bound to the
    // form, so the import doesn't start if the form is gone by then.
    return pForm->RereadConfiguration(
               [pForm, strPath, bNetwork](bool bOk)
               {
                   // Without a fresh record there is nothing to compare the file with, so the
                   // import ends here with nothing written.
                   if (!bOk)
                   {
                       CMsgBox::Show(pForm, "IDS_MSG_IMPORT_LOST", QMessageBox::Warning);
                       return;
                   }
                   // After the read's own completion has run (the pages were enabled by it).
                   QTimer::singleShot(0, pForm, [pForm, strPath, bNetwork]
                                      { CImportRunner::Start(*pForm, strPath, bNetwork); });
               })
               ? 1
               : 0;
}

// The list stops at s_nListedDiffs, but the count is the full number, so a caller can say how many
// are left out. An empty list means the records agree in what the import would write.
QStringList CConfigTransfer::DifferingRegisters(const stKORDEXCONFIG& file,
                                                const stKORDEXCONFIG& have, bool bNetwork,
                                                int* pnCount)
{
    // The same lines as kordexctl's import report: each register with the fields it holds.
    const std::vector<ConfigImport::stDIFF> vAll = ConfigImport::Differences(file, have, bNetwork);
    QStringList vDiffs;
    for (size_t i = 0; i < vAll.size() && i < size_t(s_nListedDiffs); ++i)
        vDiffs << QString::fromStdString(ConfigImport::Describe(vAll[i]));
    // The count is optional; a caller that needs only the lines passes null.
    if (pnCount != nullptr)
        *pnCount = int(vAll.size());
    return vDiffs;
}
