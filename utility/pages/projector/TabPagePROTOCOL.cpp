#include "utility/pages/projector/TabPagePROTOCOL.h"

#include <algorithm>
#include <cstring>

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/DataPaths.h"
#include "protocol/CommandText.h"
#include "protocol/ExtProtocol.h"
#include "protocol/KordexFunc.h"
#include "utility/base/FileFilter.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/MsgBox.h"

namespace
{
constexpr int s_nRows = ExtProtocol::s_nRowsPerPage;
constexpr int s_nFileButton = 5370;

// The controls of row r: 5211 + 10 r is its label, then the columns in this order.
enum EColumn
{
    COL_LABEL = 0,
    COL_PORT = 1,
    COL_TRIGGER = 2,
    COL_DATA = 3,
    COL_BAUD = 4,
    COL_DATABITS = 5,
    COL_STOPBITS = 6,
    COL_PARITY = 7,
    COL_TEST = 8,
};
constexpr int RowId(int nRow, int nColumn)
{
    return 5211 + 10 * nRow + nColumn;
}
// The row and column of a row control, or -1.
std::pair<int, int> RowOf(int nId)
{
    if (nId < 5211 || nId > RowId(s_nRows - 1, COL_TEST))
        return {-1, -1};
    return {(nId - 5211) / 10, (nId - 5211) % 10};
}

// The serial lists: column, field, entries (stored value = position).
// Their shared heading says "serial settings"; each list's tooltip says which one it is.
struct stSERIALLIST
{
    int nColumn;
    const char* pszField;
    int nEntries;
    const char* pszTipKey;
};
const stSERIALLIST s_aSerialLists[] = {
    {COL_BAUD, "baud", ExtProtocol::s_nBaudRates, "IDC_STATIC_PRS_BAUDRATE"},
    {COL_DATABITS, "data_bits", 2, "IDC_STATIC_PRS_DATABIT"},
    {COL_STOPBITS, "stop_bits", 4, "IDC_STATIC_PRS_STOPBIT"},
    {COL_PARITY, "parity", 3, "IDC_STATIC_PRS_PARITY"},
};

void Append(std::string& strList, std::string_view strEntry)
{
    if (!strList.empty())
        strList += '|';
    strList += strEntry;
}
std::string Joined(std::span<const ExtProtocol::stCODE> codes)
{
    std::string str;
    for (const ExtProtocol::stCODE& code : codes)
        Append(str, code.pszText);
    return str;
}
std::string Joined(std::span<const char* const> texts)
{
    std::string str;
    for (const char* psz : texts)
        Append(str, psz);
    return str;
}
std::vector<int32_t> CodesOf(std::span<const ExtProtocol::stCODE> codes)
{
    std::vector<int32_t> v;
    for (const ExtProtocol::stCODE& code : codes)
        v.push_back(code.nCode);
    return v;
}
std::vector<int32_t> Positions(int nCount)
{
    std::vector<int32_t> v(size_t(nCount), 0);
    for (int i = 0; i < nCount; ++i)
        v[size_t(i)] = i;
    return v;
}

// The list entries are the codes' own names: names of ports and numbers. The triggers are
// words, which the language file gives (IDC_COMBO_PROTOCOL_FUNCMAP).
struct stLISTTEXTS
{
    std::string strPorts = Joined(ExtProtocol::Ports());
    std::string strBauds;
    std::string strDataBits = Joined(ExtProtocol::DataBitsTexts());
    std::string strStopBits = Joined(ExtProtocol::StopBitsTexts());
    std::string strParity = Joined(ExtProtocol::ParityTexts());
    stLISTTEXTS()
    {
        for (int32_t nBaud : ExtProtocol::BaudRates())
            Append(strBauds, std::to_string(nBaud));
    }
};
const stLISTTEXTS s_lists;

std::vector<stTEXTITEM> Texts()
{
    std::vector<stTEXTITEM> v = {
        {5201, "IDC_PAGEPROTOCOL_HEADER"},
        {5203, "IDC_STATIC_PROTOCOL_PORT"},
        {5204, "IDC_STATIC_PROTOCOL_FUNCMAP"},
        {5205, "IDC_STATIC_PROTOCOL_DATA"},
        {5206, "IDC_STATIC_PROTOCOL_COMM"},
        {5207, "IDC_STATIC_PROTOCOL_TEST"},
        {s_nFileButton, "IDC_BUTTON_PROTOCOL_FILEOPEN"},
    };
    for (int r = 0; r < s_nRows; ++r)
    {
        v.push_back(Fixed(RowId(r, COL_PORT), s_lists.strPorts.c_str()));
        v.push_back({RowId(r, COL_TRIGGER), "IDC_COMBO_PROTOCOL_FUNCMAP"});
        v.push_back(Fixed(RowId(r, COL_BAUD), s_lists.strBauds.c_str()));
        v.push_back(Fixed(RowId(r, COL_DATABITS), s_lists.strDataBits.c_str()));
        v.push_back(Fixed(RowId(r, COL_STOPBITS), s_lists.strStopBits.c_str()));
        v.push_back(Fixed(RowId(r, COL_PARITY), s_lists.strParity.c_str()));
        v.push_back(Fixed(RowId(r, COL_TEST), "▶"));
        for (const stSERIALLIST& list : s_aSerialLists)
            v.push_back({RowId(r, list.nColumn), list.pszTipKey, -1, true});
    }
    return v;
}
const std::vector<stTEXTITEM> s_vTexts = Texts();

std::string RowField(int nTableRow, const char* pszField)
{
    return FieldName("protocol.row%d.%s", nTableRow + 1, pszField);
}

// A row's registers: its port byte, serial bytes, length and data (the trigger lives apart).
FieldCatalog::stSPAN RowSpan(int nTableRow)
{
    const FieldCatalog::stSPAN port = FieldCatalog::SpanOf(RowField(nTableRow, "port"));
    const FieldCatalog::stSPAN data = FieldCatalog::SpanOf(RowField(nTableRow, "data"));
    return {port.wAddress, uint16_t(data.wAddress + data.wCount - port.wAddress)};
}

// A row's data box: its bytes as command text (the checksum token allowed). The row's 128 bytes
// are built from what the row's lists show around them; a refused text keeps the stored bytes,
// so a change of a list is still written.
stCMDTEXT RowCodec(int nRow)
{
    return {ExtProtocol::s_nDataBytes, true, 0,
            [](std::span<const uint8_t> row) { return ExtProtocol::RowData(row); },
            [nRow](const CPageBinder& binder, std::span<const uint8_t> row,
                   const std::vector<uint8_t>* pBytes) -> std::vector<uint8_t>
            {
                auto choice = [&](int nColumn) -> std::optional<int>
                {
                    const stBIND* pBind = binder.BindingOf(RowId(nRow, nColumn));
                    return pBind != nullptr ? binder.ShownValue(*pBind) : std::nullopt;
                };
                const ExtProtocol::RowImage image =
                    ExtProtocol::BuildRow({choice(COL_PORT), choice(COL_BAUD), choice(COL_DATABITS),
                                           choice(COL_STOPBITS), choice(COL_PARITY)},
                                          pBytes != nullptr ? *pBytes : ExtProtocol::RowData(row),
                                          ExtProtocol::RowPort(row));
                return {image.begin(), image.end()};
            }};
}

// Every list of a row shows its field; the trigger is written on its own at once, the other
// lists through the row's data box, which writes the row whole. Triggers and ports the lists
// do not know show no choice and stay as they are.
std::vector<stBIND> Bindings(int nInstance)
{
    std::vector<stBIND> v;
    for (int r = 0; r < s_nRows; ++r)
    {
        const int n = nInstance * s_nRows + r;
        const int nData = RowId(r, COL_DATA);
        v.push_back(List(RowId(r, COL_PORT), RowField(n, "port"))
                        .Codes(CodesOf(ExtProtocol::Ports()))
                        .Through(nData));
        v.push_back(List(RowId(r, COL_TRIGGER), RowField(n, "trigger"))
                        .Codes(CodesOf(ExtProtocol::Triggers())));
        for (const stSERIALLIST& list : s_aSerialLists)
            v.push_back(List(RowId(r, list.nColumn), RowField(n, list.pszField))
                            .Codes(Positions(list.nEntries))
                            .Through(nData));
        v.push_back(CmdText(nData, RowField(n, "data"), RowCodec(r)).Span(RowField(n, "port")));
    }
    return v;
}

// Empty: the desktop's handler.
CTabPagePROTOCOL::FileOpener& Opener()
{
    static CTabPagePROTOCOL::FileOpener s_fnOpen;
    return s_fnOpen;
}

void Select(QComboBox* pList, std::optional<int> nCode)
{
    if (pList != nullptr)
        pList->setCurrentIndex(nCode ? pList->findData(*nCode) : -1);
}
} // namespace

CTabPagePROTOCOL::CTabPagePROTOCOL(CKordexFunc* pFunc, int nInstance, QWidget* pParent)
    : CTabPage(pFunc, 5200, "IDD_PAGEPROTOCOL", pParent), m_nInstance(nInstance)
{
    SetTextTable(s_vTexts);
}

void CTabPagePROTOCOL::SetFileOpener(FileOpener fnOpen)
{
    Opener() = std::move(fnOpen);
}

int CTabPagePROTOCOL::TableRow(int nRow) const
{
    return m_nInstance * s_nRows + nRow;
}

QLineEdit* CTabPagePROTOCOL::DataEdit(int nRow) const
{
    return ControlAs<QLineEdit>(RowId(nRow, COL_DATA));
}

void CTabPagePROTOCOL::Initialise()
{
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(8);
    pPage->addWidget(AddLabel(5201, ELabelStyle::Header));

    auto* pFrame = Register(5202, new QFrame(this));
    pFrame->setFrameShape(QFrame::StyledPanel);
    auto* pGrid = new QGridLayout(pFrame);
    pGrid->setContentsMargins(10, 8, 10, 8);
    pGrid->setHorizontalSpacing(6);
    pGrid->setVerticalSpacing(3);
    // Column heads: port, trigger, data, the four serial lists, test.
    pGrid->addWidget(AddLabel(5203, ELabelStyle::Section), 0, COL_PORT, Qt::AlignHCenter);
    pGrid->addWidget(AddLabel(5204, ELabelStyle::Section), 0, COL_TRIGGER, Qt::AlignHCenter);
    pGrid->addWidget(AddLabel(5205, ELabelStyle::Section), 0, COL_DATA, Qt::AlignHCenter);
    pGrid->addWidget(AddLabel(5206, ELabelStyle::Section), 0, COL_BAUD, 1, 4, Qt::AlignHCenter);
    pGrid->addWidget(AddLabel(5207, ELabelStyle::Section), 0, COL_TEST, Qt::AlignHCenter);

    // The lists come first: a row's data box builds the row from what they show.
    const std::vector<stBIND> vBinds = Bindings(m_nInstance);
    for (const stBIND& bind : vBinds)
    {
        QWidget* pControl = Add(bind);
        if (bind.eKind == EBind::CmdText)
            pControl->setMinimumWidth(220);
        const auto [nRow, nColumn] = RowOf(bind.nId);
        pGrid->addWidget(pControl, nRow + 1, nColumn);
    }
    for (int r = 0; r < s_nRows; ++r)
    {
        pGrid->addWidget(AddLabel(RowId(r, COL_LABEL)), r + 1, COL_LABEL);
        auto* pTest = AddButton(RowId(r, COL_TEST));
        pTest->setFixedWidth(36);
        pGrid->addWidget(pTest, r + 1, COL_TEST);
    }
    pGrid->setColumnStretch(COL_DATA, 1);
    pPage->addWidget(pFrame);

    auto* pBottom = new QHBoxLayout;
    pBottom->addStretch(1);
    pBottom->addWidget(AddButton(s_nFileButton));
    pPage->addLayout(pBottom);
    pPage->addStretch(1);
    ApplyTexts();
}

void CTabPagePROTOCOL::ApplyTexts()
{
    // Row labels number the rows of the whole table (#01 .. #32), in the built-in language until
    // one is applied. They are set first, so the controls are named once, after every text is
    // in place.
    for (int r = 0; r < s_nRows; ++r)
    {
        const int nNumber = TableRow(r) + 1;
        if (auto* pLabel = ControlAs<QLabel>(RowId(r, COL_LABEL)))
            pLabel->setText(LangText::FormatText(LangText::Shown("IDC_STATIC_PROTOCOL"),
                                                 {LangText::MakeFormatArg(nNumber)}));
    }
    CTabPage::ApplyTexts();
    // A list without a choice says why: the row's port or serial settings were never set (or
    // hold a code the list does not know). The narrow lists show a dash.
    const QString strNotSet = LangText::Text("IDS_PROTOCOL_NOTSET");
    for (int r = 0; r < s_nRows; ++r)
        for (int nColumn : {COL_PORT, COL_BAUD, COL_DATABITS, COL_STOPBITS, COL_PARITY})
            if (auto* pList = ControlAs<QComboBox>(RowId(r, nColumn)))
                pList->setPlaceholderText(nColumn == COL_PORT || nColumn == COL_BAUD
                                              ? strNotSet
                                              : QStringLiteral("\u2013"));
}

void CTabPagePROTOCOL::Refresh()
{
    CFilling filling(Binder());
    CTabPage::Refresh();
    if (!IsConnected())
        return;
    // The serial lists show the row's format byte only while its baud rate is set.
    for (int r = 0; r < s_nRows; ++r)
    {
        const auto vRow = Func()->ReadSpan(RowSpan(TableRow(r)));
        if (!vRow || vRow->size() != ExtProtocol::s_nRowBytes)
            continue;
        const ExtProtocol::stROWVIEW view = ExtProtocol::ShowRow(
            std::span<const uint8_t, ExtProtocol::s_nRowBytes>(vRow->data(), vRow->size()));
        Select(ControlAs<QComboBox>(RowId(r, COL_DATABITS)), view.nDataBits);
        Select(ControlAs<QComboBox>(RowId(r, COL_STOPBITS)), view.nStopBits);
        Select(ControlAs<QComboBox>(RowId(r, COL_PARITY)), view.nParity);
    }
}

void CTabPagePROTOCOL::OnControl(int nId, EControlEvent eEvent)
{
    if (nId == s_nFileButton)
    {
        OpenReferenceFile();
        return;
    }
    const auto [nRow, nColumn] = RowOf(nId);
    if (nRow < 0 || nColumn != COL_TEST || eEvent != EControlEvent::Clicked || !IsConnected() ||
        !IsLoaded())
        return;
    // The row is written first when it changed; a refused text sends nothing, its reason is
    // said again instead.
    const stBIND* pData = Binder().BindingOf(RowId(nRow, COL_DATA));
    if (pData == nullptr)
        return;
    Binder().WriteChanged(*pData);
    if (!RefusedText::IsMarked(DataEdit(nRow)))
        Func()->ExternalTest(m_nInstance, nRow);
}

void CTabPagePROTOCOL::OpenReferenceFile()
{
    // The filter is the text before the last line break, the default extension after it.
    const QString strFilter = LangText::Body("IDS_FILTER_EXTPROTOCOL");
    const QString strProgram = QCoreApplication::applicationDirPath();
    const QString strFolder = QString::fromStdString(DataPaths::ProgramFilesFolder(
                                  strProgram.toStdString(), "protocol")) +
                              QStringLiteral("/protocol");
    const QString strFile =
        CMsgBox::GetOpenFileName(this, LangText::Text("IDC_BUTTON_PROTOCOL_FILEOPEN"), strFolder,
                                 FileDialogFilter(strFilter));
    if (strFile.isEmpty())
        return;
    // The desktop's handler opens the file; the path is handed over whole, never through a
    // command line that a quote in it could break.
    if (Opener())
        Opener()(strFile);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(strFile));
}
