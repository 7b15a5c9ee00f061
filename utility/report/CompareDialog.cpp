/*
 * Compares the controller's held record with factory defaults, a configuration file or a backup
 * revision, and puts chosen values back. RunCompare copies the record, has LoadOther fill m_pOther
 * and lists the differences, whose positions in m_vDiffs the table items carry. PutBack stores the
 * ticked values from m_pOther, writes them and starts a re-read that ends in OnReadBack, which
 * checks the new record against m_pOther and compares again. m_bWriting marks the time in between.
 * For the history, the repository fills the unit list and the unit fills the revision list.
 */
#include "utility/report/CompareDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "protocol/ConfigFile.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/FieldWritePlan.h"
#include "protocol/KordexFunc.h"
#include "protocol/catalog/FieldCatalog.h"
#include "protocol/history/BackupHistory.h"
#include "utility/base/AccessKit.h"
#include "utility/base/LangText.h"
#include "utility/base/UiFonts.h"
#include "utility/controls/MsgBox.h"
#include "utility/report/BackupSource.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"

namespace
{
// Fields written in one frame span at most this many registers.
constexpr uint32_t s_nMaxWriteSpan = 64;

// The header labels and the texts of a table item are listed in this order, so a new column has to
// be added in the same place there. COL_SETTING also carries the check box and the item's position
// in m_vDiffs.
enum EColumn : int
{
    COL_SETTING = 0,
    COL_NAME,
    COL_THIS,
    COL_OTHER,
    COL_COUNT,
};

QString RowValue(const CSettingIndex::stROW& row, const stKORDEXCONFIG& config)
{
    return CSettingIndex::ValueText(row, config);
}
} // namespace

// The dialog works on the form's controller and lists throughout, so the form must outlive it.
CCompareDialog::CCompareDialog(CMainForm& form, QWidget* pParent)
    : QDialog(pParent), m_form(form), m_pOther(std::make_unique<stKORDEXCONFIG>())
{
    setObjectName(QStringLiteral("CompareDialog"));
    setFont(UiFonts::Normal());
    auto* pLayout = new QVBoxLayout(this);
    auto* pSources = new QGridLayout;
    m_pFactory = new QRadioButton(this);
    m_pFactory->setObjectName(QStringLiteral("CompareFactory"));
    // Factory defaults need no further input, so Run can be used at once. The radio is checked
    // before toggled is connected, because UpdateEnabled reads widgets that do not exist yet at
    // this point.
    m_pFactory->setChecked(true);
    m_pFile = new QRadioButton(this);
    m_pFile->setObjectName(QStringLiteral("CompareFile"));
    m_pFilePath = new QLineEdit(this);
    m_pFilePath->setObjectName(QStringLiteral("CompareFilePath"));
    m_pFileBrowse = new QPushButton(this);
    m_pFileBrowse->setObjectName(QStringLiteral("CompareFileBrowse"));
    m_pHistory = new QRadioButton(this);
    m_pHistory->setObjectName(QStringLiteral("CompareHistory"));
    m_pRepoLabel = new QLabel(this);
    m_pRepo = new QLineEdit(this);
    m_pRepo->setObjectName(QStringLiteral("CompareRepository"));
    m_pRepoLabel->setBuddy(m_pRepo);
    m_pRepoBrowse = new QPushButton(this);
    m_pRepoBrowse->setObjectName(QStringLiteral("CompareRepositoryBrowse"));
    m_pUnitLabel = new QLabel(this);
    m_pUnit = new QComboBox(this);
    m_pUnit->setObjectName(QStringLiteral("CompareUnit"));
    m_pUnitLabel->setBuddy(m_pUnit);
    m_pRevisionLabel = new QLabel(this);
    m_pRevision = new QComboBox(this);
    m_pRevision->setObjectName(QStringLiteral("CompareRevision"));
    // The width follows the 40 characters set below, not the longest entry, so a long subject does
    // not widen the dialog.
    m_pRevision->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pRevision->setMinimumContentsLength(40);
    m_pRevisionLabel->setBuddy(m_pRevision);
    pSources->addWidget(m_pFactory, 0, 0, 1, 3);
    pSources->addWidget(m_pFile, 1, 0);
    pSources->addWidget(m_pFilePath, 1, 1);
    pSources->addWidget(m_pFileBrowse, 1, 2);
    pSources->addWidget(m_pHistory, 2, 0, 1, 3);
    pSources->addWidget(m_pRepoLabel, 3, 0);
    pSources->addWidget(m_pRepo, 3, 1);
    pSources->addWidget(m_pRepoBrowse, 3, 2);
    pSources->addWidget(m_pUnitLabel, 4, 0);
    pSources->addWidget(m_pUnit, 4, 1, 1, 2);
    pSources->addWidget(m_pRevisionLabel, 5, 0);
    pSources->addWidget(m_pRevision, 5, 1, 1, 2);
    pSources->setColumnStretch(1, 1);
    pLayout->addLayout(pSources);

    auto* pRunRow = new QHBoxLayout;
    m_pRun = new QPushButton(this);
    m_pRun->setObjectName(QStringLiteral("CompareRun"));
    m_pResult = new QLabel(this);
    m_pResult->setObjectName(QStringLiteral("CompareResult"));
    m_pResult->setWordWrap(true);
    m_pResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pRunRow->addWidget(m_pRun);
    pRunRow->addWidget(m_pResult, 1);
    pLayout->addLayout(pRunRow);

    m_pTable = new QTreeWidget(this);
    m_pTable->setObjectName(QStringLiteral("CompareTable"));
    m_pTable->setColumnCount(COL_COUNT);
    m_pTable->setRootIsDecorated(true);
    m_pTable->setAlternatingRowColors(true);
    m_pTable->header()->setSectionResizeMode(QHeaderView::Interactive);
    pLayout->addWidget(m_pTable, 1);

    auto* pButtons = new QHBoxLayout;
    m_pSelectAll = new QPushButton(this);
    m_pSelectAll->setObjectName(QStringLiteral("CompareSelectAll"));
    m_pPutBack = new QPushButton(this);
    m_pPutBack->setObjectName(QStringLiteral("ComparePutBack"));
    m_pClose = new QPushButton(this);
    m_pClose->setObjectName(QStringLiteral("CompareClose"));
    pButtons->addWidget(m_pSelectAll);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pPutBack);
    pButtons->addWidget(m_pClose);
    pLayout->addLayout(pButtons);

    // May be empty; LoadHistory then puts the folder it resolves into the edit.
    m_pRepo->setText(BackupSource::Repository(m_form.App()));
    connect(m_pFileBrowse, &QPushButton::clicked, this,
            [this]
            {
                // The filter text holds parts separated by "|", and the dialog gets the first:
                // "A|B" gives "A".
                const QString strFile = CMsgBox::GetOpenFileName(
                    this, m_pFile->text(), m_pFilePath->text(),
                    LangText::Body("IDS_FILTER").split(QLatin1Char('|')).value(0));
                if (strFile.isEmpty())
                    return;
                m_pFilePath->setText(strFile);
                // Choosing a file also chooses the file as the source, and the toggle enables the
                // path edit.
                m_pFile->setChecked(true);
            });
    connect(m_pRepoBrowse, &QPushButton::clicked, this,
            [this]
            {
                const QString strDir =
                    QFileDialog::getExistingDirectory(this, m_pRepoLabel->text(), m_pRepo->text());
                if (strDir.isEmpty())
                    return;
                m_pRepo->setText(strDir);
                m_pHistory->setChecked(true);
                // Setting the text from code does not raise editingFinished, so the new folder has
                // to be saved and loaded here.
                ChooseRepository();
            });
    // Raised when the edit is left or Return is pressed, so a half-typed path is not opened at
    // each keystroke.
    connect(m_pRepo, &QLineEdit::editingFinished, this, &CCompareDialog::ChooseRepository);
    connect(m_pUnit, &QComboBox::currentIndexChanged, this, &CCompareDialog::LoadRevisions);
    connect(m_pRun, &QPushButton::clicked, this, &CCompareDialog::RunCompare);
    connect(m_pPutBack, &QPushButton::clicked, this, &CCompareDialog::PutBack);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pSelectAll, &QPushButton::clicked, this,
            [this]
            {
                // The top level holds the page headings, which have no check box; the settings are
                // their children.
                for (int i = 0; i < m_pTable->topLevelItemCount(); ++i)
                {
                    QTreeWidgetItem* pPage = m_pTable->topLevelItem(i);
                    for (int j = 0; j < pPage->childCount(); ++j)
                        pPage->child(j)->setCheckState(COL_SETTING, Qt::Checked);
                }
            });
    // UpdateEnabled reads the items without changing them, so it does not raise itemChanged again.
    connect(m_pTable, &QTreeWidget::itemChanged, this, &CCompareDialog::UpdateEnabled);
    for (QRadioButton* pRadio : {m_pFactory, m_pFile, m_pHistory})
        connect(pRadio, &QRadioButton::toggled, this, &CCompareDialog::UpdateEnabled);
    // The pages' texts change with the language; so do the table's labels.
    connect(m_form.Languages(), &QComboBox::currentIndexChanged, this,
            [this]
            {
                // ApplyTexts resets the last column's heading to the general text, and RunCompare
                // then names the source in it again. The rerun builds new rows, so they start
                // unticked.
                ApplyTexts();
                if (!m_vDiffs.empty())
                    RunCompare();
            });
    ApplyTexts();
    AccessKit::OrderControls(this);
    LoadHistory();
    UpdateEnabled();
    resize(900, 640);
}

// Defined here, where the type that m_pOther owns is complete.
CCompareDialog::~CCompareDialog() = default;

void CCompareDialog::ApplyTexts()
{
    setWindowTitle(AccessKit::CleanLabel(LangText::Text("IDS_MENU_COMPARE")));
    m_pFactory->setText(LangText::Text("IDS_COMPARE_FACTORY"));
    m_pFile->setText(LangText::Text("IDS_COMPARE_FILE"));
    m_pFileBrowse->setText(LangText::Text("IDS_COMPARE_BROWSE"));
    m_pRepoBrowse->setText(LangText::Text("IDS_COMPARE_BROWSE"));
    m_pHistory->setText(LangText::Text("IDS_COMPARE_HISTORY"));
    m_pRepoLabel->setText(LangText::Text("IDS_COMPARE_REPOSITORY"));
    m_pUnitLabel->setText(LangText::Text("IDS_COMPARE_UNIT"));
    m_pRevisionLabel->setText(LangText::Text("IDS_COMPARE_REVISION"));
    m_pRun->setText(LangText::Text("IDS_COMPARE_RUN"));
    m_pSelectAll->setText(LangText::Text("IDS_COMPARE_SELECTALL"));
    m_pPutBack->setText(LangText::Text("IDS_COMPARE_PUTBACK"));
    m_pClose->setText(LangText::Text("IDS_COMPARE_CLOSE"));
    m_pTable->setHeaderLabels(
        {LangText::Text("IDS_COMPARE_COL_SETTING"), LangText::Text("IDS_COMPARE_COL_NAME"),
         LangText::Text("IDS_COMPARE_COL_THIS"), LangText::Text("IDS_COMPARE_COL_OTHER")});
    // The path edit has no label as its buddy, so it borrows the text of its radio button.
    m_pFilePath->setAccessibleName(AccessKit::CleanLabel(m_pFile->text()));
    // Names for assistive tools from the texts shown now, as the pages have them.
    AccessKit::NameControls(this);
}

void CCompareDialog::LoadHistory()
{
    const QString strWanted = m_pUnit->currentText();
    // Clearing, filling and selecting would each call LoadRevisions through the index signal. With
    // the signals blocked it runs once, so the ways out of this method call it themselves.
    QSignalBlocker block(m_pUnit);
    m_pUnit->clear();
    std::string strDir, strError;
    // Having no repository is a normal state and shows no error; the unit list is empty by now, so
    // LoadRevisions empties the revisions too.
    if (!BackupHistory::ResolveRepo(m_pRepo->text().trimmed().toStdString(), &strDir, &strError))
    {
        LoadRevisions();
        return;
    }
    // LoadRevisions and LoadOther open the folder named in the edit, so a folder found by the
    // library's own rule must be put there. A path that was typed stays as it is.
    if (m_pRepo->text().trimmed().isEmpty())
        m_pRepo->setText(QString::fromStdString(strDir));
    std::vector<BackupHistory::stUNIT> vUnits;
    const BackupHistory::RepoPtr pRepo = BackupHistory::OpenRepo(strDir, false, &strError);
    if (pRepo == nullptr || !BackupHistory::Units(pRepo.get(), &vUnits, &strError))
    {
        ShowResult(LangText::Format("IDS_COMPARE_ERROR", strError), true);
        LoadRevisions();
        return;
    }
    for (const BackupHistory::stUNIT& unit : vUnits)
        m_pUnit->addItem(QString::fromStdString(unit.strUnit));
    const QString strThis = QString::fromStdString(BackupHistory::UnitOfController(
        vUnits, BackupSource::PlaceUnit(m_form.Controllers()->currentText()),
        BackupSource::DeviceName(m_form.App().Func())));
    // The unit selected before the reload wins; without one, the unit that matches this controller
    // is taken. If the name is not in the list, the box stays on its first unit.
    const int nWanted = m_pUnit->findText(strWanted.isEmpty() ? strThis : strWanted);
    if (nWanted >= 0)
        m_pUnit->setCurrentIndex(nWanted);
    LoadRevisions();
}

void CCompareDialog::ChooseRepository()
{
    // The technician's choice is kept for the next start (and for the room report).
    BackupSource::SaveRepository(m_form.App(), m_pRepo->text().trimmed());
    LoadHistory();
}

void CCompareDialog::LoadRevisions()
{
    // Cleared before anything can fail, so revisions of the previous unit cannot be left under the
    // new one.
    m_pRevision->clear();
    const QString strUnit = m_pUnit->currentText();
    if (strUnit.isEmpty())
    {
        UpdateEnabled();
        return;
    }
    std::string strError;
    std::vector<BackupHistory::stREVISION> vRevisions;
    const BackupHistory::RepoPtr pRepo =
        BackupHistory::OpenRepo(m_pRepo->text().trimmed().toStdString(), false, &strError);
    if (pRepo == nullptr || !BackupHistory::UnitRevisions(pRepo.get(), strUnit.toStdString(), 0,
                                                          false, &vRevisions, &strError))
        ShowResult(LangText::Format("IDS_COMPARE_ERROR", strError), true);
    // The entry shows the first 16 characters of the time and then the subject. The commit travels
    // as item data, and LoadOther loads the revision by it.
    for (const BackupHistory::stREVISION& rev : vRevisions)
        m_pRevision->addItem(
            QString::fromStdString(rev.strTime.substr(0, 16) + "  " + rev.strSubject),
            QString::fromStdString(rev.strCommit));
    UpdateEnabled();
}

void CCompareDialog::UpdateEnabled()
{
    // The repository edit and both Browse buttons stay enabled whichever source is chosen, since
    // browsing switches to its source by itself.
    const bool bHistory = m_pHistory->isChecked();
    m_pFilePath->setEnabled(m_pFile->isChecked());
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pUnit, m_pRevision})
        pWidget->setEnabled(bHistory);
    // Both loops stop at the first ticked setting, as one is enough to allow putting back.
    bool bAny = false;
    for (int i = 0; i < m_pTable->topLevelItemCount() && !bAny; ++i)
    {
        QTreeWidgetItem* pPage = m_pTable->topLevelItem(i);
        for (int j = 0; j < pPage->childCount() && !bAny; ++j)
            bAny = pPage->child(j)->checkState(COL_SETTING) == Qt::Checked;
    }
    m_pPutBack->setEnabled(bAny && !m_bWriting && m_form.App().Func().IsReady());
    // A comparison during a write would refill m_pOther, which the read-back still has to be
    // checked against.
    m_pRun->setEnabled(!m_bWriting);
}

void CCompareDialog::ShowResult(const QString& strText, bool bBad)
{
    m_pResult->setText(strText);
    // An empty style sheet brings the normal text colour back after an error.
    m_pResult->setStyleSheet(bBad ? QStringLiteral("color: rgb(200,0,0)") : QString());
}

QString CCompareDialog::ResultText() const
{
    return m_pResult->text();
}

// Fills pConfig from the checked source. On false, pError holds the message to show and the
// contents of pConfig are not to be used.
bool CCompareDialog::LoadOther(stKORDEXCONFIG* pConfig, QString* pError)
{
    CKordexFunc& func = m_form.App().Func();
    if (m_pFactory->isChecked())
    {
        FactoryDefaults::ToConfig(pConfig);
        return true;
    }
    if (m_pFile->isChecked())
    {
        // What a file leaves out is not a difference: it is read over the record.
        {
            // The inner block releases the lock before the file is read, so disk access does not
            // hold it. RunCompare has already turned back if there is no record.
            auto lock = func.LockInfo();
            if (const stKORDEXCONFIG* pHeld = func.GetConfig())
                *pConfig = *pHeld;
        }
        ConfigFile::stCONFIGPARSE parse;
        const std::string strPath = m_pFilePath->text().trimmed().toStdString();
        // A file that sets no field counts as unreadable. Read over the record it would change
        // nothing, and the result would claim that the two sides are the same.
        if (strPath.empty() ||
            ConfigFile::ReadFile(strPath, nullptr, pConfig, &parse) != ConfigFile::CF_OK ||
            parse.nStored == 0)
        {
            *pError = LangText::Format("IDS_COMPARE_FILE_UNREADABLE", m_pFilePath->text());
            return false;
        }
        return true;
    }
    std::string strError;
    const BackupHistory::RepoPtr pRepo =
        BackupHistory::OpenRepo(m_pRepo->text().trimmed().toStdString(), false, &strError);
    const QString strRev = m_pRevision->currentData().toString();
    // The order matters: a failed open keeps its own error text. The comma expression sets the
    // message for an empty revision and yields true, so LoadRevision is not called without a
    // commit.
    if (pRepo == nullptr || (strRev.isEmpty() && (strError = "no revision chosen", true)) ||
        !BackupHistory::LoadRevision(pRepo.get(), m_pUnit->currentText().toStdString(),
                                     strRev.toStdString(), pConfig, &strError))
    {
        *pError = LangText::Format("IDS_COMPARE_ERROR", strError);
        return false;
    }
    return true;
}

bool CCompareDialog::RunCompare()
{
    CKordexFunc& func = m_form.App().Func();
    // A copy taken under the lock lets the comparison run without it, and the values shown all
    // come from one moment.
    auto pThis = std::make_unique<stKORDEXCONFIG>();
    {
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pHeld = func.IsReady() ? func.GetConfig() : nullptr;
        if (pHeld == nullptr)
        {
            ShowResult(LangText::Text("IDS_COMPARE_NOCONTROLLER"), true);
            return false;
        }
        *pThis = *pHeld;
    }
    QString strError;
    if (!LoadOther(m_pOther.get(), &strError))
    {
        ShowResult(strError, true);
        return false;
    }
    // Built anew for each comparison, so labels follow the current language. m_vDiffs holds
    // pointers to index rows, so the two must be replaced together.
    m_index = CSettingIndex::Build(m_form);
    m_vDiffs = m_index.Differing(*pThis, *m_pOther);

    // Adding and unticking items would otherwise run UpdateEnabled for each row; one call at the
    // end does the work.
    QSignalBlocker block(m_pTable);
    m_pTable->clear();
    QTreeWidgetItem* pPage = nullptr;
    for (size_t i = 0; i < m_vDiffs.size(); ++i)
    {
        const CSettingIndex::stROW& row = *m_vDiffs[i];
        // A heading starts when the page name differs from the previous row's, which relies on a
        // page's rows coming together: A, A, B gives two headings, but A, B, A would give three.
        if (pPage == nullptr || pPage->text(COL_SETTING) != row.strPage)
        {
            pPage = new QTreeWidgetItem(m_pTable, {row.strPage});
            // Without the checkable and selectable flags, a heading cannot be ticked or picked as
            // a setting.
            pPage->setFlags(Qt::ItemIsEnabled);
            QFont font = pPage->font(COL_SETTING);
            font.setBold(true);
            pPage->setFont(COL_SETTING, font);
        }
        auto* pItem =
            new QTreeWidgetItem(pPage, {row.strLabel, QString::fromStdString(row.pField->strName),
                                        RowValue(row, *pThis), RowValue(row, *m_pOther)});
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        pItem->setCheckState(COL_SETTING, Qt::Unchecked);
        // PutBack finds the row again by this position, so it does not depend on where the item
        // stands in the tree.
        pItem->setData(COL_SETTING, Qt::UserRole, QVariant::fromValue(qulonglong(i)));
        pItem->setToolTip(COL_SETTING, QString::fromStdString(row.pField->strDescription));
    }
    // The other column says what it holds.
    const QRadioButton* pSource = m_pFactory->isChecked() ? m_pFactory
                                  : m_pFile->isChecked()  ? m_pFile
                                                          : m_pHistory;
    QString strOther = AccessKit::CleanLabel(pSource->text());
    // The revision entry begins with 16 characters of time; the cut leaves its subject out of the
    // heading.
    if (pSource == m_pHistory)
        strOther += QStringLiteral(" ") + m_pRevision->currentText().left(16);
    m_pTable->headerItem()->setText(COL_OTHER, strOther);
    m_pTable->expandAll();
    // Done after expanding, so that the settings under the headings count towards the width.
    for (int c = 0; c < COL_COUNT; ++c)
        m_pTable->resizeColumnToContents(c);
    ShowResult(m_vDiffs.empty() ? LangText::Text("IDS_COMPARE_SAME")
                                : LangText::Format("IDS_COMPARE_DIFFER", int(m_vDiffs.size())));
    UpdateEnabled();
    return true;
}

// Returns how many fields were stored and sent for writing, not how many the controller took; that
// comes with PutBackDone. A return of 0 means that no write was started and no signal follows.
int CCompareDialog::PutBack()
{
    CKordexFunc& func = m_form.App().Func();
    // Checked here as well as at the button, since the controller may have stopped being ready
    // since the button was last updated.
    if (m_bWriting || !func.IsReady())
        return 0;
    std::vector<const CSettingIndex::stROW*> vChosen;
    for (int i = 0; i < m_pTable->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* pPage = m_pTable->topLevelItem(i);
        for (int j = 0; j < pPage->childCount(); ++j)
            if (QTreeWidgetItem* pItem = pPage->child(j);
                pItem->checkState(COL_SETTING) == Qt::Checked)
                vChosen.push_back(m_vDiffs[pItem->data(COL_SETTING, Qt::UserRole).toULongLong()]);
    }
    if (vChosen.empty())
        return 0;

    // A value the field cannot hold (a file written by hand, another firmware's range) is
    // named and left out; the others are stored into the record, then written.
    QStringList lstRefused;
    std::vector<const stFIELD*> vFields;
    for (const CSettingIndex::stROW* pRow : vChosen)
    {
        const stFIELD& field = *pRow->pField;
        bool bStored = false;
        if (field.IsNumeric())
        {
            // The value is checked against the field's range before it is stored: with a range of
            // 0 to 31, 31 goes on to StoreField and 40 is refused. Fields that are not numeric
            // have no range check here, and StoreFieldBytes decides.
            const int32_t nValue = FieldCatalog::Load(*m_pOther, field);
            if (nValue >= field.nMin && nValue <= field.nMax)
                bStored = func.StoreField(field, nValue);
        }
        else
            bStored = func.StoreFieldBytes(field, FieldCatalog::LoadBytes(*m_pOther, field));
        if (bStored)
            vFields.push_back(&field);
        else
            lstRefused << LangText::Format("IDS_COMPARE_REFUSED_VALUE", pRow->strLabel,
                                           RowValue(*pRow, *m_pOther));
    }
    // In address order: the read-back names what the controller did not take in this order.
    std::sort(vFields.begin(), vFields.end(),
              [](const stFIELD* a, const stFIELD* b) { return a->wAddress < b->wAddress; });
    // Neighbours in one block go in one frame, as a page's group does.
    const FieldWritePlan::stJOIN join{
        .bAcrossGaps = true, .bInOneBlock = true, .nMaxSpan = s_nMaxWriteSpan};
    // The plan relies on the address order made above. Within one block, fields at 100 and 130 can
    // share a frame because they span 31 registers, while 100 and 170 span 71 and exceed the limit
    // of 64.
    for (const FieldWritePlan::stWRITE& write : FieldWritePlan::PlanFields(vFields, join))
        func.WriteOwned(write.dwAddress, write.vOwned);
    // Shown at once because the return below may end the method here. If a write follows,
    // OnReadBack replaces this text, so the callback adds the refusals again.
    if (!lstRefused.isEmpty())
        ShowResult(LangText::Format("IDS_COMPARE_REFUSED", lstRefused.join(QStringLiteral("; "))),
                   true);
    if (vFields.empty())
        return 0;
    // Set before the re-read starts, so a callback that runs straight away finds the flag on and
    // clears it for good.
    m_bWriting = true;
    UpdateEnabled();
    // Read back: the pages show what the controller holds, and what it did not take is named.
    const bool bStarted = m_form.RereadConfiguration(
        [this, vFields, lstRefused](bool bOk)
        {
            // Runs first because it sets the result text to which the refusals are then added.
            OnReadBack(bOk, vFields);
            if (!lstRefused.isEmpty())
                ShowResult(ResultText() + QLatin1Char('\n') +
                               LangText::Format("IDS_COMPARE_REFUSED",
                                                lstRefused.join(QStringLiteral("; "))),
                           true);
        });
    // When no re-read starts, this call ends the write in its place; without it m_bWriting would
    // stay on and keep both Run and Put back disabled.
    if (!bStarted)
        OnReadBack(false, vFields);
    return int(vFields.size());
}

void CCompareDialog::OnReadBack(bool bOk, std::vector<const stFIELD*> vFields)
{
    // Cleared first, because the UpdateEnabled calls further on would otherwise leave the buttons
    // disabled.
    m_bWriting = false;
    if (!bOk)
    {
        ShowResult(LangText::Text("IDS_COMPARE_LOST"), true);
        UpdateEnabled();
        // Without a read-back no value is confirmed, so the whole set counts as not taken: 5
        // fields give (5, 5).
        emit PutBackDone(int(vFields.size()), int(vFields.size()));
        return;
    }
    auto pNow = std::make_unique<stKORDEXCONFIG>();
    {
        CKordexFunc& func = m_form.App().Func();
        auto lock = func.LockInfo();
        if (const stKORDEXCONFIG* pHeld = func.GetConfig())
            *pNow = *pHeld;
    }
    QStringList lstNotTaken;
    // Compares raw bytes, which suits numeric and other fields alike. It has to come before
    // RunCompare, which loads m_pOther again and rebuilds the index that RowOf searches.
    for (const stFIELD* pField : vFields)
        if (FieldCatalog::LoadBytes(*pNow, *pField) != FieldCatalog::LoadBytes(*m_pOther, *pField))
        {
            // A field without a row in the index is named by its catalog name instead.
            const CSettingIndex::stROW* pRow = m_index.RowOf(pField);
            lstNotTaken << (pRow != nullptr
                                ? LangText::Format("IDS_COMPARE_REFUSED_VALUE", pRow->strLabel,
                                                   RowValue(*pRow, *m_pOther))
                                : QString::fromStdString(pField->strName));
        }
    // The table shows what differs now.
    RunCompare();
    // RunCompare has just set its own result. Success is put in front of that text, while a list
    // of values not taken replaces it.
    if (lstNotTaken.isEmpty())
        ShowResult(LangText::Format("IDS_COMPARE_PUTBACK_DONE", int(vFields.size())) +
                   QLatin1Char(' ') + ResultText());
    else
        ShowResult(
            LangText::Format("IDS_COMPARE_NOT_TAKEN", lstNotTaken.join(QStringLiteral("; "))),
            true);
    // Sent after the table has been rebuilt. The counts cover written fields, so values refused
    // before the write are in neither: 5 written and 2 not taken give (5, 2).
    emit PutBackDone(int(vFields.size()), int(lstNotTaken.size()));
}
