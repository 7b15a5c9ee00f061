/*
 * Presents a list of eight functions with four outputs each, and lets the user learn, clear and
 * test their remote codes, while ImportFile and ExportFile move the codes between the stored
 * record and a file. A row's tick and the chosen radio button are the only selection, which
 * OnControl reads afresh for each button press. Learn and clear finish later: OnControl notes the
 * operation in m_eOperation, and OnLearnAnswer uses it to decide what an answer means. Learning
 * can also end by the timer, Cancel or Reset, and an answer arriving after that is treated as
 * unasked. The marks in the list are drawn from the record's bytes, not from the answers.
 */
#include "utility/pages/projector/SubPROJIR.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "protocol/IrCodeFile.h"
#include "protocol/KordexFunc.h"
#include "protocol/ProjectorSlots.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"

namespace
{
// Serves both as the number of list rows and as the number of answers a clear of everything waits
// for.
constexpr int s_nRows = 8;
constexpr const char* s_pszTimes = "0.5|1.0|1.5|2.0|2.5|3.0|3.5|4.0|4.5|5.0";
constexpr int s_nCancel = 9026;

// Entries made with Fixed carry their text itself; the others carry a key for the text in the
// current language.
const stTEXTITEM s_aTexts[] = {
    {9001, "IDC_GROUP_PIR_REMOCON"},
    {9002, "IDC_BUTTON_PIR_CLEAR"},
    {9004, "IDC_STATIC_PIR_LONG"},
    {9005, "IDC_COMBO_PIR_LONGTYPE"},
    Fixed(9006, s_pszTimes),
    {9007, "IDC_STATIC_PIR_LONGTIME"},
    {9008, "IDC_STATIC_PIR_SENDCNT"},
    Fixed(9009, "1|2|3|4"),
    {9010, "IDC_STATIC_PIR_TERMTIME"},
    Fixed(9011, s_pszTimes),
    {9012, "IDC_STATIC_PIR_TERMTIME2"},
    Fixed(9013, "IR 1"),
    Fixed(9014, "IR 2"),
    Fixed(9015, "IR 3"),
    Fixed(9016, "IR 4"),
    {9017, "IDC_BUTTON_PIR_TEST"},
    {9018, "IDC_BUTTON_PIR_SAVE"},
    {9019, "IDC_BUTTON_PIR_DELETE"},
    {s_nCancel, "IDC_BUTTON_PIR_CANCEL"},
    {9021, "IDC_STATIC_PIR_IMATCH"},
    {9022, "IDC_CHECK_PIR_IMATCH_PC"},
    {9023, "IDC_CHECK_PIR_IMATCH_LAPTOP"},
    {9024, "IDC_CHECK_PIR_IMATCH_AUX1"},
    {9025, "IDC_CHECK_PIR_IMATCH_AUX2"},
    {9032, "IDC_STATIC_PIR_SET"},
    {9033, "IDC_STATIC_PIR_OFFSET"},
    {9036, "IDC_STATIC_PIR_OFFSET2"},
    {9037, "IDC_STATIC_PIR_DUTY"},
    {9040, "IDC_STATIC_PIR_DUTY2"},
    {9041, "IDC_STATIC_PIR_TXWAIT"},
    {9044, "IDC_STATIC_PIR_TXWAIT2"},
};

// Splits a text at the bars into exactly nCount trimmed parts, so callers can index the result
// without checking its size. Missing parts become empty and surplus ones are dropped: "A | B" with
// a count of 3 gives "A", "B" and "".
QStringList Parts(const QString& strText, int nCount)
{
    QStringList lst = strText.split(u'|');
    for (QString& str : lst)
        str = str.trimmed();
    while (lst.size() < nCount)
        lst << QString();
    return lst.mid(0, nCount);
}

// The catalogue's name of the code of function 1..8 on output 0..3, and of a function's four.
std::string CodeField(int nFunction, int nOutput)
{
    // The names count outputs from 1 while the code counts from 0, so output 0 gives a name ending
    // in ".out1.code".
    return FieldName("ir.%s.out%d.code", ProjectorSlots::IrFunctionName(nFunction), nOutput + 1);
}
std::string FunctionCodes(int nFunction)
{
    return FieldName("ir.%s", ProjectorSlots::IrFunctionName(nFunction));
}
// Columns 0 and 1 hold the function's name and its test code, so outputs 0 to 3 fall in columns 2
// to 5.
constexpr int s_nFirstOutputColumn = 2;
} // namespace

CSubPROJIR::CSubPROJIR(CKordexFunc* pFunc, QWidget* pParent) : CBoundWidget(pFunc, pParent)
{
    setObjectName(QStringLiteral("9000"));
    SetTextTable(s_aTexts);
    // Single shot, so one start gives at most one timeout; only a learn command that was accepted
    // starts it.
    m_timerLearn.setSingleShot(true);
    m_timerLearn.setInterval(s_nLearnWaitMs);
    connect(&m_timerLearn, &QTimer::timeout, this, [this] { FireLearnTimeout(); });
    Build();
}

void CSubPROJIR::Build()
{
    auto* pGroup = Register(9001, new QGroupBox(BuiltInText(9001), this));
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setContentsMargins(0, 0, 0, 0);
    pOuter->addWidget(pGroup);
    auto* pLayout = new QVBoxLayout(pGroup);

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(AddButton(9002));
    pTop->addStretch(1);
    pLayout->addLayout(pTop);

    m_pList = Register(9003, new QTreeWidget(this));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(8);
    m_pList->header()->setSectionsClickable(false);
    m_pList->setMinimumHeight(200);
    // A click on a row's box toggles it before this signal arrives. PickFunction then sets every
    // box again, so clicking the ticked row leaves it ticked.
    connect(m_pList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* pItem) { PickFunction(m_pList->indexOfTopLevelItem(pItem)); });
    // A click below the last row picks no function, so Learn and Test act on nothing.
    m_pList->viewport()->installEventFilter(this);
    RebuildList();
    pLayout->addWidget(m_pList, 1);

    // Long press, count, interval, the input per mode and the output settings have no place in
    // the controller: they are shown disabled so nobody takes them for settings.
    auto* pOptions = new QGridLayout;
    pOptions->addWidget(AddLabel(9004), 0, 0);
    pOptions->addWidget(AddList(9005), 0, 1);
    pOptions->addWidget(AddList(9006), 0, 2);
    pOptions->addWidget(AddLabel(9007), 0, 3);
    pOptions->addWidget(AddLabel(9008), 0, 4);
    pOptions->addWidget(AddList(9009), 0, 5);
    pOptions->addWidget(AddLabel(9010), 0, 6);
    pOptions->addWidget(AddList(9011), 0, 7);
    pOptions->addWidget(AddLabel(9012), 0, 8);
    pOptions->setColumnStretch(9, 1);
    pLayout->addLayout(pOptions);

    auto* pActions = new QHBoxLayout;
    // Radio buttons under one parent exclude each other, so at most one output is chosen. None is
    // chosen at first, and Output relies on these four numbers being consecutive.
    for (int nId = 9013; nId <= 9016; ++nId)
        pActions->addWidget(Register(nId, new QRadioButton(BuiltInText(nId), this)));
    pActions->addSpacing(12);
    pActions->addWidget(AddButton(9018));
    pActions->addWidget(AddButton(9019));
    pActions->addWidget(AddButton(9017));
    pActions->addWidget(AddButton(s_nCancel));
    // Shown only while learning runs; ShowWaiting switches it.
    Control(s_nCancel)->hide();
    pActions->addStretch(1);
    pLayout->addLayout(pActions);
    // The status gets a line of its own: the learning wait and its end say what to do.
    auto* pStatus = Register(9020, new QLabel(this));
    SetLabelStyle(pStatus, ELabelStyle::Note);
    pStatus->setWordWrap(true);
    pLayout->addWidget(pStatus);

    auto* pModes = new QHBoxLayout;
    pModes->addWidget(AddLabel(9021));
    for (int nId = 9022; nId <= 9025; ++nId)
        pModes->addWidget(AddCheck(nId));
    pModes->addStretch(1);
    pLayout->addLayout(pModes);

    auto* pOut = new QHBoxLayout;
    pOut->addWidget(AddLabel(9032, ELabelStyle::SectionLight));
    // Each entry gives the label, spin box and hint numbers, then the lowest, highest and starting
    // value.
    const struct
    {
        int nLabel, nEdit, nHint, nLow, nHigh, nValue;
    } aSpins[] = {{9033, 9034, 9036, -50, 50, 0}, {9037, 9038, 9040, 10, 90, 50}};
    for (const auto& spin : aSpins)
    {
        pOut->addWidget(AddLabel(spin.nLabel));
        auto* pSpin = Register(spin.nEdit, new QSpinBox(this));
        pSpin->setRange(spin.nLow, spin.nHigh);
        pSpin->setValue(spin.nValue);
        pOut->addWidget(pSpin);
        pOut->addWidget(AddLabel(spin.nHint));
    }
    pOut->addWidget(AddLabel(9041));
    auto* pTime = Register(9042, new QDoubleSpinBox(this));
    pTime->setRange(0, 10);
    pTime->setSingleStep(0.1);
    pTime->setDecimals(1);
    pOut->addWidget(pTime);
    pOut->addWidget(AddLabel(9044));
    pOut->addStretch(1);
    pLayout->addLayout(pOut);

    // A rule keeps them disabled when the form enables the page's controls.
    const stRULE rule{false,
                      {9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012, 9021, 9022, 9023,
                       9024, 9025, 9032, 9033, 9034, 9036, 9037, 9038, 9040, 9041, 9042, 9044},
                      [](const CPageBinder&) { return false; }};
    AddRules({&rule, 1});
    // Run once here so that the controls start out disabled, without waiting for the form to run
    // the rules.
    Binder().RunRules();
}

// Builds all rows anew in the current language. Clearing the list also drops the ticks, so a
// caller that wants to keep the chosen function must read it before and pick it again afterwards,
// as ApplyTexts does.
void CSubPROJIR::RebuildList()
{
    m_pList->clear();
    m_pList->setHeaderLabels(Parts(LangText::Shown("IDC_LIST_PIR_DATA_HDR"), 8));
    // Seven widths for eight columns: the last column stretches to fill what is left.
    const int anWidths[] = {120, 40, 40, 40, 40, 120, 80};
    for (int i = 0; i < 7; ++i)
        m_pList->setColumnWidth(i, anWidths[i]);
    const QStringList lstRows = Parts(LangText::Shown("IDC_LIST_PIR_DATA_RAW"), s_nRows);
    for (int nRow = 0; nRow < s_nRows; ++nRow)
    {
        // Giving the list as parent both appends the row and hands its ownership to the list, so
        // clear() deletes it.
        auto* pItem = new QTreeWidgetItem(m_pList, {lstRows[nRow]});
        pItem->setCheckState(0, Qt::Unchecked);
        // Functions count from 1, rows from 0. The code is shown as two upper-case hex digits, so
        // a value of 10 appears as "0A".
        pItem->setText(1, QStringLiteral("%1").arg(ProjectorSlots::IrTestCode(nRow + 1), 2, 16,
                                                   QLatin1Char('0')).toUpper());
    }
    ShowCodes();
}

// Redraws the marks for every function and output from the record. Without a connection every mark
// is removed, so no codes of an earlier controller stay on show.
void CSubPROJIR::ShowCodes()
{
    const QString strHeld = LangText::Shown("IDS_PIR_CODE_HELD");
    for (int nRow = 0; nRow < m_pList->topLevelItemCount(); ++nRow)
    {
        QTreeWidgetItem* pItem = m_pList->topLevelItem(nRow);
        for (int nOutput = 0; nOutput < IrCodeFile::s_nOutputs; ++nOutput)
        {
            bool bHeld = false;
            if (IsConnected())
                if (const stFIELD* pField = Binder().Field(CodeField(nRow + 1, nOutput)))
                    bHeld = IrCodeFile::IsHeld(
                        Func()->ReadFieldBytes(*pField).value_or(std::vector<uint8_t>{}));
            // A mark to see, a word to hear and to point at.
            const int nColumn = s_nFirstOutputColumn + nOutput;
            pItem->setText(nColumn, bHeld ? QStringLiteral("\u25CF") : QString());
            pItem->setTextAlignment(nColumn, Qt::AlignCenter);
            pItem->setToolTip(nColumn, bHeld ? strHeld : QString());
            pItem->setData(nColumn, Qt::AccessibleTextRole, bHeld ? strHeld : QString());
        }
    }
}

// Returns the error text to show, or an empty string on success. Without a connection it also
// returns an empty string, having done nothing. Every file error returns before the record is
// touched, so a bad file changes neither the record nor the controller.
QString CSubPROJIR::ImportFile(const QString& strPath)
{
    if (!IsConnected())
        return {};
    const IrCodeFile::stREAD file = IrCodeFile::Read(strPath.toStdString());
    switch (file.eResult)
    {
    case IrCodeFile::ERead::Ok:
        break;
    case IrCodeFile::ERead::CannotRead:
        return LangText::Format("IDS_MSG_PIRFILE_UNREADABLE", strPath);
    case IrCodeFile::ERead::NotIrFile:
        return LangText::Format("IDS_MSG_PIRFILE_NOTIR", strPath);
    case IrCodeFile::ERead::Missing:
        return LangText::Format("IDS_MSG_PIRFILE_MISSING", file.strKey);
    case IrCodeFile::ERead::BadCode:
        return LangText::Format("IDS_MSG_PIRFILE_BADCODE", file.strKey);
    }
    // The whole file is in the record before the first write; then one write a function.
    for (int nFunction = 1; nFunction <= IrCodeFile::s_nFunctions; ++nFunction)
        for (int nOutput = 0; nOutput < IrCodeFile::s_nOutputs; ++nOutput)
            if (const stFIELD* pField = Binder().Field(CodeField(nFunction, nOutput)))
            {
                const auto& code = file.codes[IrCodeFile::Index(nFunction, nOutput)];
                Func()->StoreFieldBytes(*pField, std::vector<uint8_t>(code.begin(), code.end()));
            }
    // A separate loop, because each write sends the span of a whole function and all its outputs
    // must be stored by then.
    for (int nFunction = 1; nFunction <= IrCodeFile::s_nFunctions; ++nFunction)
        Func()->WriteSpan(Binder().SpanOf(FunctionCodes(nFunction)), 2000);
    // Redrawn after the store loop, since the marks come from the stored bytes.
    ShowCodes();
    SetStatus("IDS_PIR_FILE_IMPORTED");
    return {};
}

bool CSubPROJIR::ExportFile(const QString& strPath) const
{
    // Starts as zeros, so an output whose field is not found or cannot be read is written to the
    // file as zeros.
    IrCodeFile::Codes codes{};
    for (int nFunction = 1; nFunction <= IrCodeFile::s_nFunctions; ++nFunction)
        for (int nOutput = 0; nOutput < IrCodeFile::s_nOutputs; ++nOutput)
            if (const stFIELD* pField = Binder().Field(CodeField(nFunction, nOutput)))
            {
                const std::vector<uint8_t> vCode =
                    Func()->ReadFieldBytes(*pField).value_or(std::vector<uint8_t>{});
                auto& code = codes[IrCodeFile::Index(nFunction, nOutput)];
                // Copies no more than both sides hold: a longer field is cut, and a shorter one
                // leaves zeros at the end.
                std::copy_n(vCode.begin(), std::min(vCode.size(), code.size()), code.begin());
            }
    return IrCodeFile::Write(strPath.toStdString(), codes);
}

void CSubPROJIR::ApplyTexts()
{
    // Read before the rebuild, which throws away the ticks this is taken from.
    const int nFunction = Function();
    CBoundWidget::ApplyTexts();
    RebuildList();
    if (nFunction >= 0)
        PickFunction(nFunction);
    SetStatus(m_pszStatus); // the message in the new language
}

// Watches for a press on empty space in the list, for which itemClicked is not emitted. The event
// still goes on to the base class, so the list handles the press as usual.
bool CSubPROJIR::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pList->viewport() && pEvent->type() == QEvent::MouseButtonPress &&
        m_pList->itemAt(static_cast<QMouseEvent*>(pEvent)->position().toPoint()) == nullptr)
        PickFunction(-1);
    return CBoundWidget::eventFilter(pWatched, pEvent);
}

// Makes nRow the only ticked and selected row. A value that matches no row, such as -1, clears
// them all. The tick is what Function reads; the selection merely follows it.
void CSubPROJIR::PickFunction(int nRow)
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* pItem = m_pList->topLevelItem(i);
        pItem->setCheckState(0, i == nRow ? Qt::Checked : Qt::Unchecked);
        pItem->setSelected(i == nRow);
    }
}

// Returns the row of the first ticked function, counted from 0, or -1 if none is ticked. The
// controller's commands count from 1, so callers add 1.
int CSubPROJIR::Function() const
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->checkState(0) == Qt::Checked)
            return i;
    return -1;
}

// Returns the chosen output as 0 to 3, or -1 if none is chosen; the learn and clear commands turn
// it into a bit.
int CSubPROJIR::Output() const
{
    for (int i = 0; i < 4; ++i)
        if (const auto* pRadio = ControlAs<QRadioButton>(9013 + i); pRadio && pRadio->isChecked())
            return i;
    return -1;
}

void CSubPROJIR::SetStatus(const char* pszKey)
{
    // Keeps the key, not the text, so ApplyTexts can show the message again in another language.
    // Only the pointer is stored, so the key must outlive the call, as the string literals used
    // here do. Null empties the line.
    m_pszStatus = pszKey;
    ControlAs<QLabel>(9020)->setText(pszKey != nullptr ? LangText::Text(pszKey) : QString());
}

void CSubPROJIR::ShowWaiting(bool bWaiting)
{
    // While the controller listens for the remote only Cancel makes sense.
    for (int nId : {9002, 9017, 9018, 9019})
        if (QWidget* pButton = Control(nId))
            pButton->setEnabled(!bWaiting && IsConnected());
    Control(s_nCancel)->setVisible(bWaiting);
    Control(s_nCancel)->setEnabled(bWaiting);
}

// The common end of learning, whether by answer, timeout, Cancel or Reset. With the operation back
// at None, a later answer can no longer be taken for the end of this learning.
void CSubPROJIR::EndLearning(const char* pszStatus)
{
    m_timerLearn.stop();
    m_eOperation = EOperation::None;
    ShowWaiting(false);
    SetStatus(pszStatus);
}

// Returns true only if a learning was running and has now been ended, so a call at any other time
// changes nothing.
bool CSubPROJIR::FireLearnTimeout()
{
    if (m_eOperation != EOperation::Learn)
        return false;
    // Only the learning ends; the link stays as it is.
    EndLearning("IDS_PIR_LEARN_TIMEOUT");
    return true;
}

// Forgets whatever operation is under way, clearing included, and empties the status line. Answers
// that still come in are then handled as unasked.
void CSubPROJIR::Reset()
{
    m_nClearAnswers = 0;
    EndLearning(nullptr);
}

void CSubPROJIR::OnLearnAnswer(int nStatus)
{
    // Either status counts as success; which message follows depends on the operation waiting, not
    // on which of the two arrived.
    const bool bDone = nStatus == KANSWER_IR_LEARNED || nStatus == KANSWER_IR_CLEARED;
    switch (m_eOperation)
    {
    case EOperation::Learn:
        // Goes through EndLearning, since the timer must stop and the buttons locked during the
        // wait must come back.
        EndLearning(bDone ? "IDS_PIR_LEARN_DONE" : "IDS_PIR_LEARN_FAILED");
        break;
    case EOperation::Clear:
        m_eOperation = EOperation::None;
        SetStatus(bDone ? "IDS_PIR_CLEAR_DONE" : "IDS_PIR_CLEAR_FAILED");
        break;
    case EOperation::ClearAll:
        // One failure is remembered to the end, so later successes cannot hide it.
        m_bClearFailed = m_bClearFailed || !bDone;
        // Counts down from 8: seven answers only lower the count, and the eighth gives the result.
        // If the third reports a failure, the message still waits for the eighth and then says
        // that clearing failed.
        if (--m_nClearAnswers > 0)
            break;
        m_eOperation = EOperation::None;
        SetStatus(m_bClearFailed ? "IDS_PIR_CLEAR_FAILED" : "IDS_PIR_CLEARALL_DONE");
        break;
    case EOperation::None:
        // An answer nobody waits for any more (learning was cancelled or ran out of time):
        // a code learned late is still in the controller, so that is said.
        if (nStatus == KANSWER_IR_LEARNED)
            SetStatus("IDS_PIR_LEARN_DONE");
        break;
    }
}

void CSubPROJIR::OnControl(int nId, EControlEvent)
{
    if (!IsConnected())
        return;
    // Both are -1 when nothing is picked; each command below checks the ones it needs.
    const int nFunction = Function();
    const int nOutput = Output();
    switch (nId)
    {
    case 9002:
        if (CMsgBox::Show(this, "IDS_PIR_CLEARALL_ASK", QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // The operation, count and failure flag are set before the command goes out, so that the
        // first answer already finds them ready.
        m_eOperation = EOperation::ClearAll;
        m_nClearAnswers = s_nRows;
        m_bClearFailed = false;
        Func()->IrClearAll();
        SetStatus(nullptr);
        break;
    case 9018:
        // Both choices are needed, and a missing function is reported first.
        if (nFunction < 0 || nOutput < 0)
            return SetStatus(nFunction < 0 ? "IDS_PIR_PICK_FUNCTION" : "IDS_PIR_PICK_OUTPUT");
        // The function goes as a number from 1 and the output as a bit: the third row with "IR 2"
        // sends 3 and 1 << 1 = 2. If the command returns 0, nothing has changed yet, so no wait
        // begins that no answer would end.
        if (Func()->IrLearn(uint8_t(nFunction + 1), uint8_t(1 << nOutput)) == 0)
            return;
        m_eOperation = EOperation::Learn;
        m_timerLearn.start();
        ShowWaiting(true);
        SetStatus("IDS_PIR_LEARN_WAIT");
        break;
    case 9019:
        if (nFunction < 0 || nOutput < 0)
            return SetStatus(nFunction < 0 ? "IDS_PIR_PICK_FUNCTION" : "IDS_PIR_PICK_OUTPUT");
        m_eOperation = EOperation::Clear;
        Func()->IrClear(uint8_t(nFunction + 1), uint8_t(1 << nOutput));
        SetStatus(nullptr);
        break;
    case s_nCancel:
        // Ends the wait on this side only; no command is sent. A code learned after this is still
        // reported, through the None case of OnLearnAnswer.
        if (m_eOperation == EOperation::Learn)
            EndLearning("IDS_PIR_LEARN_CANCELLED");
        break;
    case 9017:
        // A test needs only a function; the chosen output plays no part, and no operation is
        // noted, so no answer is awaited.
        if (nFunction < 0)
            return SetStatus("IDS_PIR_PICK_FUNCTION");
        Func()->IrTest(nFunction + 1);
        break;
    default:
        break;
    }
}
