/*
 * Ties the start presets, power-off targets, PC card and wake-on-LAN settings to configuration
 * fields and lays them out on one page. The bindings carry the plain settings, while the MAC boxes
 * and the adapter list have none and are filled by code here. WolUsable and WolChosen decide
 * together whether the wake-on-LAN part is open, and the enable rules and the list both ask them.
 * A refresh fills the bound controls, then the address and the list, and last turns to the agent
 * on this PC. Picking an adapter stores its address in the record, writes it to the controller,
 * asks the agent and shows the address again.
 */
#include "utility/pages/system/TabPageDEF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "utility/base/PageAgent.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/PageLayout.h"

namespace
{
// No field stands behind this tick: its state lives in the check box alone, and WolUsable reads it
// there.
constexpr int s_nTick = 3377;
constexpr int s_nWol = 3378;
constexpr int s_nCard = 3372;
constexpr int s_nMacFirst = 3383;
constexpr int s_nList = 3395;
// Number of the edit; the spin box that holds the value is one higher, here 3381. Timer events are
// matched by the edit's number, while values are read from the spin box.
constexpr int s_nWolPortEdit = 3380;
constexpr int s_nOffWaitEdit = 3390;
// The order is fixed by the check boxes: entry i belongs to the box numbered nFirstCheck + i, and
// its text becomes part of the field name.
constexpr const char* s_apszTargets[] = {"pc", "pd", "projector1", "projector2"};

// The three bytes of power targets: check boxes of each byte in target order.
struct stTARGETROW
{
    // First of four consecutive check box numbers, one for each target.
    int nFirstCheck;
    // Takes the target's name: the second row with i = 2 gives check box 3352 and the field
    // start.preset2.on.projector1.
    const char* pszFieldFormat;
};
constexpr stTARGETROW s_aTargetRows[] = {
    {3330, "start.preset1.on.%s"},
    {3350, "start.preset2.on.%s"},
    {3363, "start.off.%s"},
};

std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    // Radios gives several bindings at once, so they are appended as a range; the other helpers
    // give one each.
    auto add = [&v](std::vector<stBIND> vMore) { v.insert(v.end(), vMore.begin(), vMore.end()); };
    add(Radios({3323, 3324, 3325, 3326, 3327, 3328}, "start.preset1.mode"));
    add(Radios({3343, 3344, 3345, 3346, 3347, 3348}, "start.preset2.mode"));
    // Three rows of four targets make twelve bindings: 3330 to 3333, 3350 to 3353 and 3363 to
    // 3366.
    for (const stTARGETROW& row : s_aTargetRows)
        for (int i = 0; i < 4; ++i)
            v.push_back(Check(row.nFirstCheck + i, FieldName(row.pszFieldFormat, s_apszTargets[i])));
    v.push_back(Check(s_nCard, "pc.card.enable"));
    v.push_back(Check(s_nWol, "pc.wol.enable"));
    // Numbers go out 500 ms after their last change, only when they differ from the record;
    // typed numbers saturate before they are clamped.
    v.push_back(RealSpin(3374, 3375, "pc.card.press_time").Timer());
    v.push_back(Spin(s_nWolPortEdit, s_nWolPortEdit + 1, "pc.wol.port").Timer().Typed());
    v.push_back(Spin(s_nOffWaitEdit, s_nOffWaitEdit + 1, "pc.off_wait").Timer().Typed());
    return v;
}

// The number in an entry must be the one the control or label is created under, or the text finds
// no owner. Number boxes and MAC boxes have no entry, as they show values.
const stTEXTITEM s_aTexts[] = {
    {3301, "IDC_PAGEDEF_HEADER"},
    {3311, "IDC_STATIC_STARTMODE"},
    {3321, "IDC_STATIC_STARTMODE1"},
    {3322, "IDC_STATIC_STARTMODE1_MODESEL"},
    {3323, "IDC_RADIO_STARTMODE1_MODESEL0"},
    {3324, "IDC_RADIO_STARTMODE1_MODESEL1"},
    {3325, "IDC_RADIO_STARTMODE1_MODESEL2"},
    {3326, "IDC_RADIO_STARTMODE1_MODESEL3"},
    {3327, "IDC_RADIO_STARTMODE1_MODESEL4"},
    {3328, "IDC_RADIO_STARTMODE1_MODESEL5"},
    {3329, "IDC_STATIC_STARTMODE1_PON"},
    {3330, "IDC_CHECK_STARTMODE1_PON_PC"},
    {3331, "IDC_CHECK_STARTMODE1_PON_PD"},
    {3332, "IDC_CHECK_STARTMODE1_PON_PJ1"},
    {3333, "IDC_CHECK_STARTMODE1_PON_PJ2"},
    {3341, "IDC_STATIC_STARTMODE2"},
    {3342, "IDC_STATIC_STARTMODE2_MODESEL"},
    {3343, "IDC_RADIO_STARTMODE2_MODESEL0"},
    {3344, "IDC_RADIO_STARTMODE2_MODESEL1"},
    {3345, "IDC_RADIO_STARTMODE2_MODESEL2"},
    {3346, "IDC_RADIO_STARTMODE2_MODESEL3"},
    {3347, "IDC_RADIO_STARTMODE2_MODESEL4"},
    {3348, "IDC_RADIO_STARTMODE2_MODESEL5"},
    {3349, "IDC_STATIC_STARTMODE2_PON"},
    {3350, "IDC_CHECK_STARTMODE2_PON_PC"},
    {3351, "IDC_CHECK_STARTMODE2_PON_PD"},
    {3352, "IDC_CHECK_STARTMODE2_PON_PJ1"},
    {3353, "IDC_CHECK_STARTMODE2_PON_PJ2"},
    {3361, "IDC_STATIC_STARTMODE0"},
    {3362, "IDC_STATIC_STARTMODE_POF"},
    {3363, "IDC_CHECK_STARTMODE_POF_PC"},
    {3364, "IDC_CHECK_STARTMODE_POF_PD"},
    {3365, "IDC_CHECK_STARTMODE_POF_PJ1"},
    {3366, "IDC_CHECK_STARTMODE_POF_PJ2"},
    {3371, "IDC_STATIC_PCCTRL"},
    {3372, "IDC_CHECK_PCCTRL_CARD"},
    {3373, "IDC_STATIC_PCCTRL_CARDTIME"},
    {3376, "IDC_STATIC_PCCTRL_CARDTIME2"},
    {3377, "IDC_CHECK_PCCTRL_WOLENABLE"},
    {3378, "IDC_CHECK_PCCTRL_WOL"},
    {3379, "IDC_STATIC_PCCTRL_WOLPORT"},
    {3382, "IDC_STATIC_PCCTRL_WOLMAC"},
    {3389, "IDC_STATIC_PCCTRL_WOLOFF"},
    {3392, "IDC_STATIC_PCCTRL_WOLOFF2"},
    {3393, "IDC_STATIC_PCCTRL_WOLDESC1"},
    {3394, "IDC_STATIC_PCCTRL_WOLDESC2"},
};

// Rows of this page are spaced wider than the kit's default.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent = PageLayout::s_nIndent)
{
    return PageLayout::Row(widgets, nIndent, 10);
}
// The adapter list: a click anywhere picks the row under it (or none below the rows); a double
// click does nothing of its own. From the keyboard the arrows move to a row and Space or Enter
// picks it as a click does; a row's tick is never changed any other way, so what is ticked is
// what was written.
class CAdapterList : public QTreeWidget
{
public:
    // The callback is given a row index, or -1 for a click below the rows, and runs straight from
    // the event handler, so a choice takes effect on the press and not on the release.
    CAdapterList(QWidget* pParent, std::function<void(int)> fnChoose)
        : QTreeWidget(pParent), m_fnChoose(std::move(fnChoose))
    {
    }

protected:
    // The base handler is not called, so Qt's own selecting and ticking on a click does not run.
    // That is why the current row has to be moved by hand before the callback.
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        const QModelIndex index = indexAt(pEvent->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
        m_fnChoose(index.isValid() ? index.row() : -1);
    }
    // Qt delivers the second press of a double click here and not to mousePressEvent, so with an
    // empty body a double click chooses the row once, not twice.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        switch (pEvent->key())
        {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            // Without a current row the key chooses nothing; unlike a click below the rows it does
            // not pass -1, so the ticks stay as they are.
            if (currentIndex().isValid())
                m_fnChoose(currentIndex().row());
            // Accepting the key keeps it from travelling on to the parent widget, even if no row
            // was current.
            pEvent->accept();
            return;
        default:
            QTreeWidget::keyPressEvent(pEvent);
        }
    }

private:
    std::function<void(int)> m_fnChoose;
};
} // namespace

// Adapters come from the system until SetAdapterProvider replaces the source. No control exists
// yet at this point; Initialise creates them.
CTabPageDEF::CTabPageDEF(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3300, "IDD_PAGEDEF", pParent), m_fnAdapters(AdapterList::System)
{
    SetTextTable(s_aTexts);
}

// The order matters: bound controls, tick, MAC boxes and list are all registered before the layout
// is built, because the layout fetches them by number.
void CTabPageDEF::Initialise()
{
    for (const stBIND& bind : Bindings())
        Add(bind);
    AddCheck(s_nTick);
    // The card time shows one decimal; the write takes whole milliseconds of the shown text.
    if (auto* pCard = ControlAs<CNumSpinCtrl>(3375))
    {
        pCard->SetPrecision(1);
        pCard->SetRangeAndStep(0.5, 2.0, 0.1);
        pCard->setMinimumWidth(70);
    }
    // One box for each byte of the address, numbered 3383 to 3388. They are for display only: the
    // address changes through ChooseAdapter, and FillMac brings the boxes up to date.
    for (int i = 0; i < 6; ++i)
    {
        auto* pByte = Register(s_nMacFirst + i, new QLineEdit(this));
        pByte->setReadOnly(true);
        pByte->setMaxLength(2);
        pByte->setAlignment(Qt::AlignCenter);
        pByte->setFixedWidth(34);
        pByte->setText(QStringLiteral("00"));
    }
    // The list is a child of the page, so the page pointer captured by the callback stays valid
    // for as long as the list can call it.
    m_pAdapters = Register(s_nList, new CAdapterList(this, [this](int nRow) { ChooseAdapter(nRow); }));
    m_pAdapters->setColumnCount(4);
    m_pAdapters->setHeaderHidden(true);
    m_pAdapters->setRootIsDecorated(false);
    m_pAdapters->setAllColumnsShowFocus(true);
    // The row the arrows are on is highlighted; the tick is the adapter chosen.
    m_pAdapters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pAdapters->setMinimumHeight(110);

    std::vector<stRULE> vRules = {
        EnableWhen("pc.card.enable", [](int32_t n) { return n == 1; }, {3373, 3374, 3375, 3376}),
    };
    // The wake-on-LAN check box depends on WolUsable alone. If it needed WolChosen as well, it
    // would be disabled as soon as it was cleared and could not be set again.
    vRules.push_back({false, {s_nWol}, [this](const CPageBinder&) { return WolUsable(); }});
    std::vector<int> vWolIds;
    // The 17 numbers from 3379 to 3395 cover the port, the MAC boxes, the countdown, the notes and
    // the list. A control given a number in this range falls under the rule too.
    for (int nId = 3379; nId <= 3395; ++nId)
        vWolIds.push_back(nId);
    vRules.push_back(
        {false, vWolIds, [this](const CPageBinder&) { return WolUsable() && WolChosen(); }});
    AddRules(vRules);

    auto w = [this](int nId) { return Control(nId); };
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(4);
    pPage->addWidget(AddLabel(3301, ELabelStyle::Header));
    pPage->addSpacing(6);
    pPage->addWidget(AddLabel(3311, ELabelStyle::Section));

    // Both presets share one layout. The radios take six numbers from nFirstRadio and the check
    // boxes four from nFirstCheck, so the second preset uses 3343 to 3348 and 3350 to 3353.
    struct stPRESET
    {
        int nTitle, nModeLabel, nFirstRadio, nPowerLabel, nFirstCheck;
    };
    for (const stPRESET& preset : {stPRESET{3321, 3322, 3323, 3329, 3330},
                                   stPRESET{3341, 3342, 3343, 3349, 3350}})
    {
        auto* pTitle = AddLabel(preset.nTitle, ELabelStyle::SectionLight);
        pTitle->setWordWrap(true);
        pTitle->setContentsMargins(8, 0, 0, 0);
        pPage->addSpacing(4);
        pPage->addWidget(pTitle);
        auto* pModes = Row({AddLabel(preset.nModeLabel)}, 24);
        // Each insert goes in front of the row's last item, so that item stays at the end and the
        // radios come out in ascending order.
        for (int i = 0; i < 6; ++i)
            pModes->insertWidget(pModes->count() - 1, w(preset.nFirstRadio + i));
        pPage->addLayout(pModes);
        auto* pPower = Row({AddLabel(preset.nPowerLabel)}, 24);
        for (int i = 0; i < 4; ++i)
            pPower->insertWidget(pPower->count() - 1, w(preset.nFirstCheck + i));
        pPage->addLayout(pPower);
    }
    pPage->addSpacing(4);
    pPage->addLayout(Row({AddLabel(3361, ELabelStyle::SectionLight)}, 8));
    pPage->addLayout(Row({AddLabel(3362), w(3363), w(3364), w(3365), w(3366)}, 24));

    pPage->addSpacing(8);
    pPage->addLayout(Row({AddLabel(3371, ELabelStyle::SectionLight)}, 0));
    pPage->addLayout(Row({w(s_nCard), AddLabel(3373), w(3375), AddLabel(3376)}, 8));
    auto* pTick = ControlAs<QCheckBox>(s_nTick);
    pPage->addLayout(Row({pTick}, 8));
    // The wake-on-LAN settings take two lines so that longer texts still fit.
    pPage->addLayout(Row({w(s_nWol), AddLabel(3379), w(3381), AddLabel(3389), w(3391),
                          AddLabel(3392)},
                         8));
    auto* pMacRow = Row({AddLabel(3382)}, 32);
    for (int i = 0; i < 6; ++i)
        pMacRow->insertWidget(pMacRow->count() - 1, w(s_nMacFirst + i));
    pPage->addLayout(pMacRow);
    auto* pNote1 = AddLabel(3393, ELabelStyle::Warning);
    auto* pNote2 = AddLabel(3394, ELabelStyle::SectionLight);
    pNote1->setWordWrap(true);
    pNote2->setWordWrap(true);
    pPage->addWidget(pNote1);
    pPage->addWidget(pNote2);
    // Only the list has a stretch factor, so it takes the height the other rows leave over.
    pPage->addWidget(m_pAdapters, 1);
    for (int nId : {3381, 3391})
        Control(nId)->setMinimumWidth(80);
}

// A field that gives no value counts as not chosen, which keeps the section closed.
bool CTabPageDEF::WolChosen() const
{
    return ReadField("pc.wol.enable").value_or(0) == 1;
}

// A serial link is enough by itself, while a network link also needs the tick. The check box is
// read at every call, so a click on it changes the answer at once, and callers have to ask again
// instead of keeping an old result.
bool CTabPageDEF::WolUsable() const
{
    if (!IsConnected())
        return false;
    // Over a cable the utility is taken to run on the classroom PC itself.
    if (Func()->SerialLink() != nullptr)
        return true;
    const auto* pTick = ControlAs<QCheckBox>(s_nTick);
    return Func()->NetworkLink() != nullptr && pTick != nullptr && pTick->isChecked();
}

// Without a connection the tick is cleared, so after a later network connection the user has to
// set it again before the wake-on-LAN section opens. The agent request passes -1 in place of the
// countdown, which only ChooseAdapter and the timer branch of OnControl supply.
void CTabPageDEF::Refresh()
{
    const bool bConnected = IsConnected();
    if (!bConnected)
        if (auto* pTick = ControlAs<QCheckBox>(s_nTick))
            pTick->setChecked(false);
    CTabPage::Refresh();
    {
        CFilling filling(Binder());
        FillMac();
        UpdateWolSection();
    }
    // The hand-over runs once the page has filled, never inside the fill.
    if (WolUsable())
        PageAgent::Request(this, -1);
}

// Starts from six zero bytes, so the boxes show 00 when there is no connection, no such field or
// no configuration.
void CTabPageDEF::FillMac()
{
    std::vector<uint8_t> vMac(6, 0);
    if (IsConnected())
        if (const stFIELD* pField = Binder().Field("pc.wol.mac"))
        {
            // The configuration pointer is fetched and used under the lock, and only the copied
            // bytes leave this block.
            auto lock = Func()->LockInfo();
            if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
                vMac = FieldCatalog::LoadBytes(*pConfig, *pField);
        }
    // Each byte becomes two upper-case hex digits: 10 is shown as 0A. If fewer than six bytes were
    // loaded, the remaining boxes keep their text.
    for (int i = 0; i < 6 && i < int(vMac.size()); ++i)
        if (auto* pByte = ControlAs<QLineEdit>(s_nMacFirst + i))
            pByte->setText(QStringLiteral("%1").arg(vMac[size_t(i)], 2, 16, QLatin1Char('0')).toUpper());
}

// Rebuilds the list from nothing, so a section that is closed ends up with an empty list. Both
// callers hold a CFilling around it.
void CTabPageDEF::UpdateWolSection()
{
    m_pAdapters->clear();
    if (WolUsable() && WolChosen())
    {
        uint8_t abyStored[6] = {};
        {
            std::vector<uint8_t> vMac;
            if (const stFIELD* pField = Binder().Field("pc.wol.mac"))
            {
                auto lock = Func()->LockInfo();
                if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
                    vMac = FieldCatalog::LoadBytes(*pConfig, *pField);
            }
            // Copies at most six bytes; if the field gave fewer or none, the rest of abyStored
            // stays zero.
            std::copy_n(vMac.begin(), std::min<size_t>(6, vMac.size()), abyStored);
        }
        // Only the last matching row is remembered, so one row at most is ticked even if two
        // adapters show the same address.
        QTreeWidgetItem* pChecked = nullptr;
        for (const stADAPTER& adapter : AdapterList::WakeTargets(m_fnAdapters ? m_fnAdapters()
                                                                              : std::vector<stADAPTER>{}))
        {
            auto* pItem = new QTreeWidgetItem(m_pAdapters);
            pItem->setText(1, QString::fromStdString(adapter.strDescription));
            pItem->setText(2, QString::fromStdString(AdapterList::FormatMac(adapter.abyAddress)));
            pItem->setText(3, QString::fromStdString(adapter.strIpAddress));
            pItem->setCheckState(0, Qt::Unchecked);
            // Ticked by the page alone, after it wrote the row's address.
            pItem->setFlags(pItem->flags() & ~Qt::ItemIsUserCheckable);
            // The tooltip gives the whole description when the column is too narrow for it.
            pItem->setToolTip(1, pItem->text(1));
            // The address is parsed back from the row's text, the same text ChooseAdapter parses,
            // so the tick marks the row whose choice would store these bytes. A row whose text
            // does not parse is not ticked.
            uint8_t abyRow[6] = {};
            if (AdapterList::ParseMac(pItem->text(2).toStdString(), abyRow) &&
                std::equal(abyRow, abyRow + 6, abyStored))
                pChecked = pItem;
        }
        if (pChecked != nullptr)
            pChecked->setCheckState(0, Qt::Checked);
    }
    // Check box, description, address and IP address; the description takes what is left.
    const int nScroll = m_pAdapters->verticalScrollBar()->sizeHint().width();
    m_pAdapters->setColumnWidth(0, 24);
    m_pAdapters->setColumnWidth(1, std::max(120, m_pAdapters->viewport()->width() - nScroll - 240));
    m_pAdapters->setColumnWidth(2, 140);
    m_pAdapters->setColumnWidth(3, 110);
}

// Moves the tick first and writes afterwards. With -1, or a row that does not exist, the loop
// clears the ticks and the method returns before it writes anything or asks the agent.
void CTabPageDEF::ChooseAdapter(int nRow)
{
    if (!IsConnected())
        return;
    QTreeWidgetItem* pHit = nullptr;
    for (int i = 0; i < m_pAdapters->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* pItem = m_pAdapters->topLevelItem(i);
        pItem->setCheckState(0, i == nRow ? Qt::Checked : Qt::Unchecked);
        if (i == nRow)
            pHit = pItem;
    }
    if (pHit == nullptr)
        return;
    uint8_t abyMac[6] = {};
    // A row whose text is no address stores zeros, as the controller's parser leaves them.
    AdapterList::ParseMac(pHit->text(2).toStdString(), abyMac);
    if (const stFIELD* pField = Binder().Field("pc.wol.mac"))
    {
        {
            // The lock covers only the change to the record and is released before the write
            // below.
            auto lock = Func()->LockInfo();
            if (stKORDEXCONFIG* pConfig = Func()->GetConfig())
                FieldCatalog::StoreBytes(*pConfig, *pField, abyMac);
        }
        // The call takes an address and a length but no data, so the new bytes have to be in the
        // record before it.
        Func()->WriteRange(pField->wAddress, pField->wBytes, 1000);
    }
    // The agent gets the countdown the spin box shows now, or -1 if there is no such box.
    const auto* pOffWait = ControlAs<QSpinBox>(s_nOffWaitEdit + 1);
    PageAgent::Request(this, pOffWait != nullptr ? pOffWait->value() : -1);
    // Reads the address back from the record, so the boxes show what was stored and not the row's
    // text.
    FillMac();
}

void CTabPageDEF::OnControl(int nId, EControlEvent eEvent)
{
    // The agent's settings mirror the port and the countdown: once written, they follow.
    if (eEvent == EControlEvent::TimerDue && (nId == s_nWolPortEdit || nId == s_nOffWaitEdit))
    {
        // Port and countdown changes concern the agent only while the section is usable; otherwise
        // the timer event ends here without a request.
        if (WolUsable())
        {
            const auto* pOffWait = ControlAs<QSpinBox>(s_nOffWaitEdit + 1);
            PageAgent::Request(this, pOffWait != nullptr ? pOffWait->value() : -1);
        }
        return;
    }
    if (eEvent != EControlEvent::Clicked)
        return;
    // Either box can open or close the section, so the list is rebuilt for both.
    if (nId == s_nTick || nId == s_nWol)
    {
        {
            CFilling filling(Binder());
            UpdateWolSection();
        }
        // The tick has no field, so the rules that depend on it are run here by hand.
        Binder().RunRules();
        // Setting the this-computer tick only opens the section; it takes a click on the
        // wake-on-LAN box to ask the agent. WolChosen is not tested, so switching wake-on-LAN off
        // makes the request as well.
        if (nId == s_nWol && IsConnected() && WolUsable())
            PageAgent::Request(this, -1);
    }
}
