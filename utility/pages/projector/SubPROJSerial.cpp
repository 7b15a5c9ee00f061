/*
 * Builds and runs the serial command editor of one projector. Two tables, one for the command rows
 * and one for the timings, drive the texts, the bindings, the test buttons and the layout, so a
 * control's id has to agree in all of these. Edits go to the record through the bindings made in
 * Build, while a test click writes the slot, sends its command and sets the reply box waiting.
 * Files pass through ProjectorSlots and ProjectorImport. Reads of the shared configuration happen
 * under the info lock, which is released before widgets are touched.
 */
#include "utility/pages/projector/SubPROJSerial.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/LiveStatus.h"
#include "protocol/CommandText.h"
#include "protocol/KordexFunc.h"
#include "protocol/ProjectorImport.h"
#include "protocol/ProjectorSlots.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/PortReplyBox.h"

namespace
{
// One command row: label, edit, count list, interval list, test button (0 = none).
struct stSLOTROW
{
    // The slot number is the key into ProjectorSlots and not the row's position: the third row
    // holds slot 4. An id of 0 in the other members means the row lacks that control.
    int nSlot;
    int nLabel;
    int nEdit;
    int nCount;
    int nInterval;
    int nTest;
};
// In the editor's order: the eight commands with count and interval, then the queries and the
// reply patterns.
constexpr stSLOTROW s_aRows[] = {
    {0, 8011, 8012, 8013, 8014, 8015},
    {1, 8016, 8017, 8018, 8019, 8020},
    {4, 8021, 8022, 8023, 8024, 8025},
    {5, 8026, 8027, 8028, 8029, 8030},
    {6, 8031, 8032, 8033, 8034, 8035},
    {7, 8036, 8037, 8038, 8039, 8040},
    {2, 8041, 8042, 8043, 8044, 8045},
    {3, 8046, 8047, 8048, 8049, 8050},
    {8, 8051, 8052, 0, 0, 8053},
    {9, 8054, 8055, 0, 0, 0},
    {10, 8056, 8057, 0, 0, 0},
    {12, 8059, 8060, 0, 0, 8061},
    {13, 0, 8062, 0, 0, 0},
};

// Timing rows: label, edit, arrows, unit, field, step.
struct stTIMING
{
    int nLabel;
    int nEdit;
    int nSpin;
    int nUnit;
    // The part of the field name after "projector1." or "projector2."; Build puts the prefix in
    // front.
    const char* pszField;
    double dStep;
};
constexpr stTIMING s_aTimings[] = {
    {8082, 8083, 8084, 8085, "tx_wait", 0.1},
    {8086, 8087, 8088, 8089, "rx_hold", 0.1},
    {8090, 8091, 8092, 8093, "power_check_period", 10},
    {8094, 8095, 8096, 8097, "lamp_check_period", 1},
};

constexpr const char* s_pszCounts = "1|2|3|4";
constexpr const char* s_pszIntervals = "0.5|1.0|1.5|2.0|2.5|3.0|3.5|4.0|4.5|5.0";
// The entries a mode list shows where its language text has fewer.
constexpr const char* s_pszModeValues =
    "Unused|Select In #1|Select In #2|Select In #3|Select In #4";

// Collects the text table from fixed entries plus entries derived from s_aRows, so the ids of test
// buttons, counts and intervals are not typed a second time here.
std::vector<stTEXTITEM> MakeTexts()
{
    std::vector<stTEXTITEM> v = {
        {8001, "IDC_STATIC_PRS_PROTOCOL"},
        {8002, "IDC_CHECK_PRS_CHARMODE"},
        {8003, "IDC_STATIC_PRS_SENDCNT"},
        {8004, "IDC_STATIC_PRS_TERMTIME"},
        {8011, "IDC_STATIC_PRS_PON"},
        {8016, "IDC_STATIC_PRS_POFF"},
        {8021, "IDC_STATIC_PRS_IN1"},
        {8026, "IDC_STATIC_PRS_IN2"},
        {8031, "IDC_STATIC_PRS_IN3"},
        {8036, "IDC_STATIC_PRS_IN4"},
        {8041, "IDC_STATIC_PRS_CUT"},
        {8046, "IDC_STATIC_PRS_SHOW"},
        {8051, "IDC_STATIC_PRS_PWRCHECK"},
        {8054, "IDC_STATIC_PRS_PONCHECK"},
        {8056, "IDC_STATIC_PRS_POFFCHECK"},
        {8059, "IDC_STATIC_PRS_LAMPCHECK"},
        // The lamp-time pattern's box sits under the lamp query without a label of its own.
        {8062, "IDS_PRS_LAMPTIME_PATTERN", -1, true},
        {8065, "IDC_STATIC_PRS_RECV"},
        Fixed(8067, "X"),
        {8071, "IDC_STATIC_PRS_COMM"},
        {8072, "IDC_STATIC_PRS_BAUDRATE"},
        Fixed(8073,
              "600|1200|2400|4800|9600|14400|19200|28800|38400|56000|57600|115200|128000|256000"),
        {8074, "IDC_STATIC_PRS_DATABIT"},
        Fixed(8075, "8|9"),
        {8076, "IDC_STATIC_PRS_PARITY"},
        Fixed(8077, "NONE|ODD|EVEN"),
        {8078, "IDC_STATIC_PRS_STOPBIT"},
        Fixed(8079, "1|0.5|2|1.5"),
        {8082, "IDC_STATIC_PRS_TXWAIT"},
        {8085, "IDC_STATIC_PRS_TXWAIT2"},
        {8086, "IDC_STATIC_PRS_RXTIME"},
        {8089, "IDC_STATIC_PRS_RXTIME2"},
        {8090, "IDC_STATIC_PRS_PWRCHECKTIME"},
        {8093, "IDC_STATIC_PRS_PWRCHECKTIME2"},
        {8094, "IDC_STATIC_PRS_LAMPCHECKTIME"},
        {8097, "IDC_STATIC_PRS_LAMPCHECKTIME2"},
        {8101, "IDC_STATIC_PRS_IMATCH"},
        {8102, "IDC_STATIC_PRS_IMATCH_MODE1"},
        {8103, "IDC_STATIC_PRS_IMATCH_MODE2"},
        {8104, "IDC_STATIC_PRS_IMATCH_MODE3"},
        {8105, "IDC_STATIC_PRS_IMATCH_MODE4"},
        {8106, "IDC_STATIC_PRS_IMATCH_MODE5"},
    };
    for (const stSLOTROW& row : s_aRows)
        if (row.nTest != 0)
            v.push_back(Fixed(row.nTest, "▶"));
    // Only nCount is tested, so a row must have both a count and an interval list or neither of
    // them.
    for (const stSLOTROW& row : s_aRows)
        if (row.nCount != 0)
        {
            v.push_back(Fixed(row.nCount, s_pszCounts));
            v.push_back(Fixed(row.nInterval, s_pszIntervals));
        }
    // Ids 8107 to 8111 share one language key; ApplyTexts later sets their entries one by one,
    // with defaults for what is missing.
    for (int nMode = 0; nMode < 5; ++nMode)
        v.push_back({8107 + nMode, "IDC_STATIC_PRS_IMATCH_VALUE"});
    return v;
}

const std::vector<stTEXTITEM>& Texts()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and both editors share one table.
    static const std::vector<stTEXTITEM> s_vTexts = MakeTexts();
    return s_vTexts;
}

// Searches by slot number because the rows stand in screen order. A number without a row, such as
// 11, gives nullptr, which callers have to test.
const stSLOTROW* RowOfSlot(int nSlot)
{
    for (const stSLOTROW& row : s_aRows)
        if (row.nSlot == nSlot)
            return &row;
    return nullptr;
}

// A slot's box: its data bytes as command text; a new text keeps the slot's count and
// interval, a refused one stores nothing.
stCMDTEXT SlotCodec(const ProjectorSlots::stSLOT& slot)
{
    // The lambda below holds the slot by reference, so the slot must outlive the binding that
    // keeps this codec. Id 8002 is the check that CharDisplay reads.
    return {CommandText::s_nSlotBytes, false, 8002,
            [](std::span<const uint8_t> image) { return ProjectorSlots::SlotBytes(image); },
            [&slot](const CPageBinder&, std::span<const uint8_t> image,
                    const std::vector<uint8_t>* pBytes) -> std::vector<uint8_t>
            {
                // A null pointer stands for a text that was refused; the empty result means there
                // is no image to store.
                if (pBytes == nullptr)
                    return {};
                // The current image goes in along with the new bytes, which is how the count and
                // interval survive an edit of the text.
                const auto aImage = ProjectorSlots::WithBytes(slot, image, *pBytes);
                return {aImage.begin(), aImage.end()};
            }};
}
} // namespace

CSubPROJSerial::CSubPROJSerial(CKordexFunc* pFunc, int nProjector, QWidget* pParent)
    : CBoundWidget(pFunc, pParent), m_nProjector(nProjector)
{
    setObjectName(QStringLiteral("8000.%1").arg(nProjector + 1));
    SetTextTable(Texts());
    Build();
}

// Makes the bound controls first and arranges them afterwards, because the layout part fetches
// them by id through Control. A control used there must have been added or registered above.
void CSubPROJSerial::Build()
{
    // Field names count projectors from 1 while the member counts from 0: index 0 gives names such
    // as "projector1.baud".
    const int p = m_nProjector + 1;
    auto field = [p](const char* pszPart) { return FieldName("projector%d.%s", p, pszPart); };

    // --- bindings: every choice is written at once; a slot's count and interval write the
    // whole 64-byte slot, the timings one byte per step with a short reply timeout ---
    AddCheck(Check(8002, field("char_display")));
    for (const stSLOTROW& row : s_aRows)
    {
        if (row.nCount == 0)
            continue;
        // The result is used without a null test, so a slot number entered in s_aRows must be one
        // that ProjectorSlots knows.
        const ProjectorSlots::stSLOT* pSlot = ProjectorSlots::SlotAt(row.nSlot);
        const std::string strSlot = FieldName("projector%d.%s", p, pSlot->pszName);
        // The list is bound to one part of the slot, but its span is the slot's own name, so a new
        // choice sends the slot as a unit.
        AddList(List(row.nCount, strSlot + ".count").Span(strSlot));
        AddList(List(row.nInterval, strSlot + ".interval").Span(strSlot));
    }
    AddList(List(8073, field("baud")));
    AddList(List(8075, field("data_bits")));
    AddList(List(8077, field("parity")));
    AddList(List(8079, field("stop_bits")));
    // Modes count from 1 here, so 8106 + nMode runs from 8107 to 8111, the same ids that the
    // zero-based loops reach with 8107 + nMode.
    for (int nMode = 1; nMode <= 5; ++nMode)
        AddList(List(8106 + nMode, FieldName("projector%d.mode%d.input", p, nMode)));
    for (const stTIMING& timing : s_aTimings)
        AddRealSpin(RealSpin(timing.nEdit, timing.nSpin, field(timing.pszField)).Timeout(300),
                    timing.dStep);

    // --- the command boxes (after the check that decides how they show), test buttons, lamp
    // hours and replies ---
    for (const stSLOTROW& row : s_aRows)
    {
        // This has to stay a reference to the catalog's slot: SlotCodec keeps it beyond this loop,
        // and a local copy would be gone by then.
        const ProjectorSlots::stSLOT& slot = *ProjectorSlots::SlotAt(row.nSlot);
        const std::string strSlot = FieldName("projector%d.%s", p, slot.pszName);
        AddEdit(CmdText(row.nEdit, strSlot + ".data", SlotCodec(slot)).Span(strSlot))
            ->setMinimumWidth(220);
        if (row.nTest != 0)
            AddButton(row.nTest)->setMaximumWidth(32);
    }
    // The lamp hours have no binding; ShowLampHours fills this box from the live status.
    auto* pLamp = Register(8063, new QLineEdit(this));
    pLamp->setReadOnly(true);
    pLamp->setMaximumWidth(80);
    // The display mode is passed as a function and not as a value, so the reply box can ask for
    // the check's present state whenever it needs it.
    m_pReply = Register(8066, new CPortReplyBox(
                                  ReplyPort(), [this] { return CharDisplay(); }, this));
    AddButton(8067)->setMaximumWidth(32);

    // A projector #2 whose port is unused shows everything disabled.
    if (m_nProjector == 1)
    {
        // The text table supplies labels, lists and buttons. The command edits, the timing arrows,
        // the lamp box and the reply box are mostly absent from it and are added by the loops and
        // the insert below.
        std::vector<int> vAll;
        for (const stTEXTITEM& item : Texts())
            vAll.push_back(item.nId);
        for (const stSLOTROW& row : s_aRows)
            vAll.push_back(row.nEdit);
        for (const stTIMING& timing : s_aTimings)
            vAll.push_back(timing.nSpin);
        vAll.insert(vAll.end(), {8063, 8066});
        // A port value of 7 disables the listed controls; any other value enables them.
        stRULE rule = EnableWhen(
            "projector2.port", [](int32_t n) { return n != 7; }, vAll);
        AddRules({&rule, 1});
    }

    // --- layout: command rows on the left, serial settings and modes on the right ---
    auto w = [this](int nId) { return Control(nId); };
    auto* pPage = new QHBoxLayout(this);
    pPage->setContentsMargins(0, 0, 0, 0);
    pPage->setSpacing(10);

    auto* pProtocol = new QGroupBox(BuiltInText(8001), this);
    Register(8001, pProtocol);
    auto* pGrid = new QGridLayout(pProtocol);
    pGrid->setHorizontalSpacing(6);
    pGrid->setVerticalSpacing(3);
    pGrid->addWidget(w(8002), 0, 0, 1, 2);
    pGrid->addWidget(AddLabel(8003), 0, 2);
    pGrid->addWidget(AddLabel(8004), 0, 3);
    int nLine = 1;
    for (const stSLOTROW& row : s_aRows)
    {
        if (row.nLabel != 0)
            pGrid->addWidget(AddLabel(row.nLabel), nLine, 0);
        pGrid->addWidget(w(row.nEdit), nLine, 1);
        if (row.nCount != 0)
        {
            pGrid->addWidget(w(row.nCount), nLine, 2);
            pGrid->addWidget(w(row.nInterval), nLine, 3);
        }
        if (row.nTest != 0)
            pGrid->addWidget(w(row.nTest), nLine, 4);
        ++nLine;
    }
    pGrid->addWidget(w(8063), nLine - 1, 2);
    pGrid->addWidget(AddLabel(8065), nLine, 0);
    pGrid->addWidget(w(8066), nLine, 1, 1, 3);
    pGrid->addWidget(w(8067), nLine, 4);
    pGrid->setColumnStretch(1, 1);
    pPage->addWidget(pProtocol, 1);

    auto* pRight = new QVBoxLayout;
    auto* pComm = new QGroupBox(BuiltInText(8071), this);
    Register(8071, pComm);
    auto* pCommGrid = new QGridLayout(pComm);
    const int anSerial[][2] = {{8072, 8073}, {8074, 8075}, {8076, 8077}, {8078, 8079}};
    int nRow = 0;
    for (const auto& pair : anSerial)
    {
        pCommGrid->addWidget(AddLabel(pair[0]), nRow, 0);
        // The lists span two columns because the timing rows below need a separate column for
        // their unit.
        pCommGrid->addWidget(w(pair[1]), nRow++, 1, 1, 2);
    }
    for (const stTIMING& timing : s_aTimings)
    {
        pCommGrid->addWidget(AddLabel(timing.nLabel), nRow, 0);
        // Room for the widest value (2400, 10.0) beside the arrows.
        QWidget* pSpin = w(timing.nSpin);
        // Measured in the control's own font, so the width follows the font size; the 28 pixels
        // are added for the arrows.
        pSpin->setMinimumWidth(pSpin->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                               28);
        pCommGrid->addWidget(pSpin, nRow, 1);
        pCommGrid->addWidget(AddLabel(timing.nUnit), nRow++, 2);
    }
    pRight->addWidget(pComm);
    auto* pModes = new QGroupBox(BuiltInText(8101), this);
    Register(8101, pModes);
    auto* pModeGrid = new QGridLayout(pModes);
    for (int nMode = 0; nMode < 5; ++nMode)
    {
        pModeGrid->addWidget(AddLabel(8102 + nMode), nMode, 0);
        pModeGrid->addWidget(w(8107 + nMode), nMode, 1);
    }
    pRight->addWidget(pModes);
    pRight->addStretch(1);
    pPage->addLayout(pRight, 0);
}

uint8_t CSubPROJSerial::ReplyPort() const
{
    return m_nProjector == 0 ? KPORT_PROJECTOR1 : KPORT_PROJECTOR2;
}

void CSubPROJSerial::ApplyTexts()
{
    // The base class goes first so that the mode entries set below have the last word.
    CBoundWidget::ApplyTexts();
    m_pReply->ApplyTexts();
    // The mode lists' entries come from the language file, trimmed, the defaults filling what
    // it lacks; each list is wide enough for its longest entry.
    const QString strText = LangText::Shown("IDC_STATIC_PRS_IMATCH_VALUE");
    // Splitting an empty string would give one empty part, and the first entry would turn blank
    // instead of taking its default.
    const QStringList lstParts = strText.isEmpty() ? QStringList() : strText.split(u'|');
    const QStringList lstDefaults = QString::fromLatin1(s_pszModeValues).split(u'|');
    for (int nMode = 0; nMode < 5; ++nMode)
    {
        auto* pList = ControlAs<QComboBox>(8107 + nMode);
        if (pList == nullptr)
            continue;
        // Only the entries already in the list are renamed, so the positions stay as they were.
        // With a language text of two parts, entries 0 and 1 come from it and 2 to 4 from the
        // defaults.
        for (int i = 0; i < pList->count(); ++i)
            pList->setItemText(i, i < lstParts.size()      ? lstParts[i].trimmed()
                                  : i < lstDefaults.size() ? lstDefaults[i]
                                                           : QString());
        int nWidest = 0;
        for (int i = 0; i < pList->count(); ++i)
            nWidest = std::max(nWidest, pList->fontMetrics().horizontalAdvance(pList->itemText(i)));
        pList->setMinimumWidth(nWidest + 44);
    }
}

QLineEdit* CSubPROJSerial::SlotEdit(int nSlot) const
{
    const stSLOTROW* pRow = RowOfSlot(nSlot);
    return pRow != nullptr ? ControlAs<QLineEdit>(pRow->nEdit) : nullptr;
}

bool CSubPROJSerial::CharDisplay() const
{
    const auto* pCheck = ControlAs<QCheckBox>(8002);
    return pCheck != nullptr && pCheck->isChecked();
}

// Looks the span up by the slot's field name. An unknown slot gives an empty span.
FieldCatalog::stSPAN CSubPROJSerial::SlotSpan(int nSlot) const
{
    const ProjectorSlots::stSLOT* pSlot = ProjectorSlots::SlotAt(nSlot);
    return pSlot != nullptr
               ? FieldCatalog::SpanOf(FieldName("projector%d.%s", m_nProjector + 1, pSlot->pszName))
               : FieldCatalog::stSPAN{};
}

std::vector<uint8_t> CSubPROJSerial::RecordSlot(int nSlot) const
{
    // A span that cannot be read gives an empty vector, so callers must not count on a full slot
    // image.
    return Func()->ReadSpan(SlotSpan(nSlot)).value_or(std::vector<uint8_t>{});
}

void CSubPROJSerial::Refresh()
{
    // The guard lives until the function returns, so it covers the lamp hours and the reply box as
    // well as the base refresh.
    CFilling filling(Binder());
    CBoundWidget::Refresh();
    ShowLampHours();
    if (!IsConnected())
        m_pReply->Reset();
}

void CSubPROJSerial::ShowLampHours()
{
    auto* pLamp = ControlAs<QLineEdit>(8063);
    if (pLamp == nullptr)
        return;
    // Without a link the box is emptied, so that old hours are not taken for current ones.
    if (!IsConnected())
    {
        pLamp->clear();
        return;
    }
    int nHours = 0;
    {
        // The inner block keeps the lock just for the decoding; the box is filled after its
        // release. Without a configuration the hours stay 0.
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
            nHours = LiveStatus::Decode(*pConfig).awLampHours[size_t(m_nProjector)];
    }
    pLamp->setText(QString::number(nHours));
}

bool CSubPROJSerial::ShowReplyData()
{
    return m_pReply->Take(Func()->PortData());
}

bool CSubPROJSerial::TestSlot(int nSlot)
{
    // The controller sends what the slot holds: the slot is written first, even when
    // unchanged; a box that does not read sends nothing.
    const stSLOTROW* pRow = RowOfSlot(nSlot);
    const stBIND* pBind = pRow != nullptr ? Binder().BindingOf(pRow->nEdit) : nullptr;
    // The order of these conditions matters, since evaluation stops at the first that fails: the
    // command is sent only after the slot's write returned nonzero, and the reply box starts
    // waiting only after the command did too.
    if (pBind == nullptr || !IsConnected() || Binder().WriteBinding(*pBind) == 0 ||
        Func()->ProjectorCommand(static_cast<uint8_t>(m_nProjector + 1),
                                 ProjectorSlots::SlotAt(nSlot)->byTestCode) == 0)
        return false;
    // The reply box shows only what answers this test.
    m_pReply->Wait();
    return true;
}

void CSubPROJSerial::OnControl(int nId, EControlEvent eEvent)
{
    // Changes of edits and lists are left to their bindings; only clicks matter here, and only
    // while connected.
    if (!IsConnected() || eEvent != EControlEvent::Clicked)
        return;
    if (nId == 8067)
        m_pReply->Reset();
    for (const stSLOTROW& row : s_aRows)
        if (row.nTest == nId)
            TestSlot(row.nSlot);
}

bool CSubPROJSerial::ExportFile(const QString& strPath)
{
    // Indexed by slot number, not by the editor's row order.
    std::array<std::vector<uint8_t>, ProjectorSlots::s_nSlots> aBytes;
    for (const ProjectorSlots::stSLOT& slot : ProjectorSlots::Slots())
    {
        // What the box shows when it reads, else what the record holds.
        const QByteArray utf8 = SlotEdit(slot.nSlot)->text().toUtf8();
        // The view points into utf8, which is why the converted text is kept in a named variable
        // until parsing is done.
        const CommandText::stPARSE parsed =
            CommandText::Parse(std::string_view(utf8.constData(), size_t(utf8.size())));
        aBytes[size_t(slot.nSlot)] =
            parsed.Ok() ? parsed.vBytes : ProjectorSlots::SlotBytes(RecordSlot(slot.nSlot));
    }
    const int p = m_nProjector + 1;
    // A field that cannot be read counts as 0, so the export goes on with that value.
    auto read = [this, p](const char* pszPart)
    { return Binder().Read(FieldName("projector%d.%s", p, pszPart)).value_or(0); };
    // Stop bits come before parity in this call, the reverse of their order on the screen.
    const std::string strSerial = ProjectorSlots::FormatSerialInfo(
        read("baud"), read("data_bits"), read("stop_bits"), read("parity"));
    return ProjectorSlots::WriteFile(strPath.toStdString(), strSerial, aBytes);
}

// Works in three stages: read the file, store it into the record under the lock, then write the
// changed spans to the controller. A failure in the first two returns before anything is written.
CSubPROJSerial::stIMPORT CSubPROJSerial::ImportFile(const QString& strPath)
{
    stIMPORT result;
    // Without a link the result is a failure with an empty message, so the caller has no reason to
    // show.
    if (!IsConnected())
        return result;
    ProjectorSlots::stPROTOCOLFILE file;
    switch (ProjectorSlots::ReadFile(strPath.toStdString(), file))
    {
    case ProjectorSlots::EReadFile::Ok:
        break;
    case ProjectorSlots::EReadFile::CannotRead:
        result.strMessage = LangText::Format("IDS_MSG_PROJFILE_UNREADABLE", strPath);
        return result;
    case ProjectorSlots::EReadFile::NotProtocol:
        result.strMessage = LangText::Format("IDS_MSG_PROJFILE_NOTPROTOCOL", strPath);
        return result;
    }
    const std::string strName = ProjectorSlots::NameFromPath(strPath.toStdString());
    ProjectorImport::stRESULT import;
    {
        // The lock must end with this block: Refresh below reaches ShowLampHours, which takes it
        // again.
        auto lock = Func()->LockInfo();
        stKORDEXCONFIG* pConfig = Func()->GetConfig();
        if (pConfig == nullptr)
            return result;
        import = ProjectorImport::Store(*pConfig, m_nProjector + 1, file, strName);
    }
    // A text that does not read refuses the whole import: nothing is stored, the boxes show
    // the stored commands again, and the message names the command and the reason.
    if (!import.Ok())
    {
        Refresh();
        result.strMessage = LangText::Format(
            "IDS_MSG_PROJFILE_BADTEXT", import.pRefused->pszFileKey,
            RefusedText::Reason(import.parsed, file.astrTexts[size_t(import.pRefused->nSlot)],
                                CommandText::s_nSlotBytes));
        return result;
    }
    // Store has already changed the record and lists the spans concerned; this loop passes them on
    // to the controller.
    for (const FieldCatalog::stSPAN& span : import.vWrites)
        Func()->WriteSpan(span, 1000);
    // Brings the boxes and lists in line with the record that the import has just filled.
    Refresh();
    result.bOk = true;
    result.strName = QString::fromStdString(strName);
    return result;
}
