/*
 * Sets the HDMI routing of five modes, the EDIDs, resolutions, embedded audio, multiview and fan
 * speed, almost entirely from tables. Texts gives controls their labels and tooltips, and Bindings
 * ties them to configuration fields and settles when each one is written. Initialise creates the
 * bound controls first and then places them by number, so the number formulas in the tables and in
 * the layout have to agree. Only the fan speed has a path of its own: its button leads through
 * OnControl to ApplyFanSpeed, which may ask the user before it writes.
 */
#include "utility/pages/system/TabPageHDMI.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageLayout.h"

namespace
{
// Control numbers count the modes from 0, field names from 1; loops over the modes have to keep
// the two apart.
constexpr int s_nModes = 5;
constexpr int s_nApplyEdid = 10076;
constexpr int s_nApplyRes = 10077;
constexpr int s_nApplyFan = 3814;

// Mode m (0-based) row: outputs 1-4, speakers, multiview.
constexpr int ModeListId(int nMode, int nColumn)
{
    // Rows lie ten numbers apart and columns run from 0 to 5: mode 2, column 5 gives 3721 + 20 + 5
    // = 3746. The number just before a row's first list, 3720 + 10 * nMode, is the row's label.
    return 3721 + 10 * nMode + nColumn;
}

std::vector<stTEXTITEM> Texts()
{
    std::vector<stTEXTITEM> v = {
        {3701, "IDC_PAGEHDMI_HEADER"},
        {3711, "IDC_STATIC_HDMI_MODE"},
        {3771, "IDC_STATIC_HDMI_EDID"},
        {3772, "IDC_STATIC_HDMI_EDID1"},
        {s_nApplyEdid, "IDC_BUTTON_HDMI_EDIDSET"},
        {3781, "IDC_STATIC_HDMI_RES"},
        {3782, "IDC_STATIC_HDMI_RES1"},
        {s_nApplyRes, "IDC_BUTTON_HDMI_RESSET"},
        {3791, "IDC_STATIC_HDMI_AUDIO"},
        {3792, "IDC_STATIC_HDMI_AUDIO1"},
        {3797, "IDC_STATIC_HDMI_AUDIO2"},
        {3798, "IDC_STATIC_HDMI_AUDIO3"},
        {3801, "IDC_STATIC_HDMI_MULTIVIEW"},
        {3802, "IDC_STATIC_HDMI_MV1"},
        {3803, "IDC_COMBO_HDMI_MV1"},
        {3804, "IDC_STATIC_HDMI_PIP"},
        // The three numbers share that label: each one's tooltip says which it is.
        {3806, "IDS_HDMI_PIP_PARTS", 0, true},
        {3808, "IDS_HDMI_PIP_PARTS", 1, true},
        {3810, "IDS_HDMI_PIP_PARTS", 2, true},
        {3811, "IDC_STATIC_HDMI_PANSPEED"},
        {s_nApplyFan, "IDC_BUTTON_HDMI_PANSPEED"},
    };
    // The six column headings, 3712 to 3717, share one text key and differ only in the index that
    // goes with it.
    for (int i = 0; i < 6; ++i)
        v.push_back({3712 + i, "IDC_STATIC_HDMI_MODE01", i});
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        v.push_back({3720 + 10 * nMode, "IDC_STATIC_HDMI_MODE10", nMode});
        for (int nOut = 0; nOut < 4; ++nOut)
            v.push_back({ModeListId(nMode, nOut), "IDC_COMBO_HDMI_MODE_VIDEO"});
        v.push_back({ModeListId(nMode, 4), "IDC_COMBO_HDMI_MODE_AUDIO"});
        v.push_back({ModeListId(nMode, 5), "IDC_COMBO_HDMI_MODE_MULTIVIEW"});
    }
    // The lists of one input or output each share their row's label ("inputs #1 ~ #5"): each
    // list's tooltip is its number.
    static const char* const s_apszNumbers[] = {"#1", "#2", "#3", "#4", "#5"};
    // Each list has two entries under the same number, one for its text and one for its tooltip;
    // 3773 gets the tooltip #1 and 3777 gets #5.
    for (int i = 0; i < 5; ++i)
    {
        v.push_back({3773 + i, "IDC_COMBO_HDMI_EDID"});
        v.push_back(Fixed(3773 + i, s_apszNumbers[i], true));
    }
    for (int i = 0; i < 4; ++i)
    {
        v.push_back({3783 + i, "IDC_COMBO_HDMI_RES"});
        v.push_back({3793 + i, "IDC_COMBO_HDMI_AUDIO"});
        v.push_back(Fixed(3783 + i, s_apszNumbers[i], true));
        v.push_back(Fixed(3793 + i, s_apszNumbers[i], true));
    }
    return v;
}
// Filled during static initialisation, before main runs, so Texts must not depend on anything the
// application sets up later.
const std::vector<stTEXTITEM> s_vTexts = Texts();

// Routing, speakers, multiview and embedded audio are written at once; EDIDs and resolutions
// by their Apply; the PIP values after the edit timer, each with the three C0 bytes before
// them; the 2-split ratio with its companion bytes; the fan speed by its own Apply.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    // Counts from 1 for the field names and steps back by one for the control numbers: mode 3,
    // output 2 binds list 3721 + 20 + 1 = 3742 to hdmi.mode3.out2.source.
    for (int nMode = 1; nMode <= s_nModes; ++nMode)
    {
        for (int nOut = 1; nOut <= 4; ++nOut)
            v.push_back(List(ModeListId(nMode - 1, nOut - 1),
                             FieldName("hdmi.mode%d.out%d.source", nMode, nOut)));
        v.push_back(List(ModeListId(nMode - 1, 4), FieldName("hdmi.mode%d.speaker", nMode)));
        v.push_back(List(ModeListId(nMode - 1, 5), FieldName("hdmi.mode%d.multiview", nMode)));
    }
    for (int nInput = 1; nInput <= 5; ++nInput)
        v.push_back(
            List(3773 + nInput - 1, FieldName("hdmi.input%d.edid", nInput)).Group(s_nApplyEdid));
    // Resolution and audio share the loop but not the timing: only the resolution list belongs to
    // an Apply group.
    for (int nOut = 1; nOut <= 4; ++nOut)
    {
        v.push_back(
            List(3783 + nOut - 1, FieldName("hdmi.out%d.resolution", nOut)).Group(s_nApplyRes));
        v.push_back(List(3793 + nOut - 1, FieldName("hdmi.out%d.audio", nOut)));
    }
    // The multiview values go out with their companion bytes, as the HDMI board takes them.
    v.push_back(List(3803, "hdmi.split.ratio")
                    .Extra({{"hdmi.split.prefix", 0xC0},
                            {"hdmi.split.ratio_copy", stEXTRA::s_nSameValue},
                            {"hdmi.split.tail", 0x00}}));
    const std::vector<stEXTRA> vPipPrefix = {{"hdmi.pip.prefix", 0xC0}};
    // Each pair names the edit; its spin box is one higher, which is why the layout places 3806,
    // 3808 and 3810.
    for (const auto& [nEdit, pszField] :
         {std::pair{3805, "hdmi.pip.size"}, std::pair{3807, "hdmi.pip.x"},
          std::pair{3809, "hdmi.pip.y"}})
        v.push_back(Spin(nEdit, nEdit + 1, pszField).Extra(vPipPrefix).Span("hdmi.pip").Timer());
    // Never keeps this binding from writing by itself, so the value goes out only through
    // ApplyFanSpeed and its check against the lowest speed.
    v.push_back(Spin(3812, 3813, "hdmi.fan.speed").Never());
    return v;
}

} // namespace

CTabPageHDMI::CTabPageHDMI(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3700, "IDD_PAGEHDMI", pParent)
{
    SetTextTable(s_vTexts);
}

void CTabPageHDMI::Initialise()
{
    for (const stBIND& bind : Bindings())
        Add(bind);
    auto w = [this](int nId) { return Control(nId); };

    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(6);
    pPage->addWidget(AddLabel(3701, ELabelStyle::Header));

    // Routing per mode: a row of six lists under six column labels.
    pPage->addWidget(AddLabel(3711, ELabelStyle::SectionLight));
    // Row 0 holds the headings and column 0 the mode labels, so the lists start at row 1, column
    // 1.
    auto* pModes = PageLayout::Grid();
    for (int nColumn = 0; nColumn < 6; ++nColumn)
        pModes->addWidget(AddLabel(3712 + nColumn), 0, 1 + nColumn, Qt::AlignCenter);
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        pModes->addWidget(AddLabel(3720 + 10 * nMode), 1 + nMode, 0);
        for (int nColumn = 0; nColumn < 6; ++nColumn)
            pModes->addWidget(w(ModeListId(nMode, nColumn)), 1 + nMode, 1 + nColumn);
    }
    // Column 7 is empty and takes the spare width, which keeps the lists together on the left.
    pModes->setColumnStretch(7, 1);
    pPage->addLayout(pModes);

    auto section = [this, pPage](int nId)
    {
        pPage->addSpacing(6);
        pPage->addWidget(AddLabel(nId, ELabelStyle::SectionLight));
    };
    section(3771);
    pPage->addLayout(PageLayout::Row({AddLabel(3772), w(3773), w(3774), w(3775), w(3776), w(3777),
                                      AddApplyButton(s_nApplyEdid)}));
    section(3781);
    pPage->addLayout(PageLayout::Row(
        {AddLabel(3782), w(3783), w(3784), w(3785), w(3786), AddApplyButton(s_nApplyRes)}));
    section(3791);
    pPage->addLayout(PageLayout::Row({AddLabel(3792), w(3793), w(3794), w(3795), w(3796)}));
    // Notes wrap at the page's width, not at their own.
    auto note = [this, pPage](int nId, int nIndent)
    {
        QLabel* pNote = AddLabel(nId);
        pNote->setWordWrap(true);
        auto* pRow = new QHBoxLayout;
        pRow->setContentsMargins(nIndent, 0, 0, 0);
        pRow->addWidget(pNote, 1);
        pPage->addLayout(pRow);
    };
    note(3797, 16);
    note(3798, 16);
    pPage->addSpacing(6);
    note(3801, 0);
    pPage->addLayout(
        PageLayout::Row({AddLabel(3802), w(3803), AddLabel(3804), w(3806), w(3808), w(3810)}));
    // This button belongs to no Apply group, so it is made with AddButton and its click is handled
    // in OnControl.
    pPage->addLayout(PageLayout::Row({AddLabel(3811), w(3813), AddButton(s_nApplyFan)}));
    // The stretch at the end takes the spare height and keeps the rows at the top of the page.
    pPage->addStretch(1);
}

void CTabPageHDMI::OnControl(int nId, EControlEvent eEvent)
{
    if (nId == s_nApplyFan && eEvent == EControlEvent::Clicked)
        ApplyFanSpeed();
}

// Writes the speed shown in the spin box, asking first if it lies below the lowest speed in the
// configuration. Nothing happens without a connection, or if the stored or the lowest speed cannot
// be read: one is needed to undo the entry, the other to judge it.
void CTabPageHDMI::ApplyFanSpeed()
{
    auto* pSpin = ControlAs<QSpinBox>(3813);
    const std::optional<int32_t> nStored = ReadField("hdmi.fan.speed");
    const std::optional<int32_t> nLowest = ReadField("hdmi.fan.lowest");
    if (pSpin == nullptr || !nStored || !nLowest || !IsConnected())
        return;
    // Taken once, so the number compared is also the number written, even if the spin box changes
    // while the question is open.
    const int nSpeed = pSpin->value();
    // The lowest speed itself passes without a question: with a lowest of 30, 30 is written
    // directly and 29 asks first.
    if (nSpeed < *nLowest)
    {
        const QString strText = LangText::Format("IDC_MSGBOX_HDMI_PANSPEED", *nLowest);
        // Any answer other than Yes counts as a refusal, including closing the box.
        if (CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                              QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        {
            // The stored speed goes back into the spin box under the filling guard, as a fill of
            // the page and not as an edit, and nothing is written.
            CFilling filling(Binder());
            pSpin->setValue(*nStored);
            return;
        }
    }
    // After a Yes the speed is written as entered; it is not raised to the lowest.
    WriteField("hdmi.fan.speed", nSpeed);
}
