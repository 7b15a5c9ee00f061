/*
 * Builds one table row for each catalogue field, so that reports and comparisons can speak in the
 * pages' words. Build walks the tabs, the bound widgets on them and their bindings, looks each
 * field name up in the catalogue and gives the field a label and value names. A second pass adds
 * headings to ambiguous labels, then the fields no page binds are appended. RowOf, ValueText and
 * Differing read the finished table. Rows are found by the field's address, so the catalogue's
 * entries must stay where they are while an index is in use.
 */
#include "utility/report/SettingIndex.h"

#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/base/AccessKit.h"
#include "utility/base/LangText.h"
#include "utility/pages/TabPage.h"
#include "utility/shell/MainForm.h"

namespace
{
// Rows of a binding whose field names hold "{row}": channels, schedule entries, slots.
constexpr int s_nMaxRows = 64;

// The search starts over after each replacement and ends because a number can't bring the
// placeholder back. "slot{row}.start" with row 3 becomes "slot3.start".
std::string WithRow(const std::string& strName, int nRow)
{
    std::string str = strName;
    // The 5 in the replacement is the length of "{row}"; both must change together.
    for (size_t n = str.find("{row}"); n != std::string::npos; n = str.find("{row}"))
        str.replace(n, 5, std::to_string(nRow));
    return str;
}

// Takes the control's accessible name, strips a radio's own text from it, puts the section before
// a radio's or check box's label, and falls back to the catalogue. A radio named "Mode: #2" with
// the text "#2" in section "Audio" gives "Audio: Mode".
QString LabelOf(const stBIND& bind, const QWidget* pControl, const stFIELD& field)
{
    QString strLabel;
    if (pControl != nullptr)
    {
        strLabel = pControl->accessibleName();
        const auto* pButton = qobject_cast<const QAbstractButton*>(pControl);
        if (bind.eKind == EBind::Radio && pButton != nullptr)
            strLabel =
                CSettingIndex::LabelOfChoice(strLabel, AccessKit::CleanLabel(pButton->text()));
        // A choice's own text is short ("MODE #1", "#2"): its section tells it apart.
        if (bind.eKind == EBind::Radio || bind.eKind == EBind::Check)
        {
            const QString strSection = pControl->accessibleDescription();
            if (!strSection.isEmpty() && !strLabel.contains(strSection))
                strLabel =
                    strLabel.isEmpty() ? strSection : strSection + QStringLiteral(": ") + strLabel;
        }
    }
    // Still empty when there is no control, or when it has neither a name nor a section that
    // applies to its kind.
    if (strLabel.isEmpty())
        strLabel = QString::fromStdString(field.strDescription);
    return strLabel;
}

// The names the control gives the binding's values.
void AddValueNames(const stBIND& bind, const QWidget* pControl, QHash<int32_t, QString>* pMap)
{
    switch (bind.eKind)
    {
    // A radio knows only its own value. When several radios bind one field, each brings a row with
    // one name, and the add step in Build joins them.
    case EBind::Radio:
        if (const auto* pButton = qobject_cast<const QAbstractButton*>(pControl))
            pMap->insert(bind.nValue, AccessKit::CleanLabel(pButton->text()));
        break;
    case EBind::Check:
        // The code for on is the binding's value, not necessarily 1. If that value is 0 itself,
        // the off name is left out, as it would overwrite the on name under the same key.
        pMap->insert(bind.nValue, LangText::Text("IDS_VALUE_ON"));
        if (bind.nValue != 0)
            pMap->insert(0, LangText::Text("IDS_VALUE_OFF"));
        break;
    case EBind::List:
        if (const auto* pList = qobject_cast<const QComboBox*>(pControl))
            for (int i = 0; i < pList->count(); ++i)
                if (const QVariant code = pList->itemData(i); code.isValid())
                    pMap->insert(code.toInt(), AccessKit::CleanLabel(pList->itemText(i)));
        break;
    // Other kinds give no names, so ValueText shows their values in the catalogue's format.
    default:
        break;
    }
}
} // namespace

// Every part equal to the choice's own text is dropped, wherever it stands: "Input: Mode: #1"
// without "#1" is "Input: Mode". A name made of the own text alone gives an empty string, which
// LabelOf then fills from the section or the description.
QString CSettingIndex::LabelOfChoice(const QString& strName, const QString& strOwn)
{
    QStringList lstParts;
    for (const QString& strPart : strName.split(QStringLiteral(": "), Qt::SkipEmptyParts))
        if (const QString strTrimmed = strPart.trimmed(); strTrimmed != strOwn)
            lstParts << strTrimmed;
    return lstParts.join(QStringLiteral(": "));
}

CSettingIndex CSettingIndex::Build(CMainForm& form)
{
    CSettingIndex index;
    // Keeps one row per field. The first row in tab order fixes page and label; later ones only
    // add names for codes that have none yet.
    auto add = [&index](stROW row)
    {
        if (const auto it = index.m_mapRows.constFind(row.pField); it != index.m_mapRows.constEnd())
        {
            // Shown twice (a slider beside its number): the first label stays, names join.
            stROW& have = index.m_vRows[*it];
            for (auto v = row.mapValues.constBegin(); v != row.mapValues.constEnd(); ++v)
                if (!have.mapValues.contains(v.key()))
                    have.mapValues.insert(v.key(), v.value());
            return;
        }
        // The size before the push is the new row's position. With the two lines swapped, each
        // entry would point one past its row. Positions are kept, not pointers, because the vector
        // moves its rows as it grows.
        index.m_mapRows.insert(row.pField, index.m_vRows.size());
        index.m_vRows.push_back(std::move(row));
    };
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
    {
        // The controller test page edits nothing.
        if (nTab == CMainForm::TAB_SIC)
            continue;
        CTabPage* pPage = form.Page(nTab);
        if (pPage == nullptr)
            continue;
        const QString strPage = AccessKit::CleanLabel(form.Tabs()->tabText(nTab));
        // findChildren leaves out the page itself, whose own bindings would otherwise be missed.
        QList<CBoundWidget*> lstWidgets{pPage};
        lstWidgets += pPage->findChildren<CBoundWidget*>();
        for (CBoundWidget* pWidget : lstWidgets)
        {
            const CPageBinder& binder = pWidget->Binder();
            for (const stBIND& bind : binder.Bindings())
            {
                if (bind.eKind == EBind::Command)
                    continue;
                // A spin box is named, not the edit inside it.
                const QWidget* pControl =
                    bind.nId2 != 0 && binder.Control(bind.nId2) != nullptr &&
                            !binder.Control(bind.nId2)->accessibleName().isEmpty()
                        ? binder.Control(bind.nId2)
                        : binder.Control(bind.nId);
                for (const std::string* pName : {&bind.strField, &bind.strField2})
                {
                    if (pName->empty())
                        continue;
                    const bool bRows = pName->find("{row}") != std::string::npos;
                    // The number of rows isn't known here, so it counts up from 1 until the
                    // catalogue has no such name. With fields for rows 1 to 8, the lookup of 9
                    // ends the loop.
                    for (int nRow = 1; nRow <= (bRows ? s_nMaxRows : 1); ++nRow)
                    {
                        const stFIELD* pField =
                            FieldCatalog::Find(bRows ? WithRow(*pName, nRow) : *pName);
                        if (pField == nullptr)
                            break;
                        stROW row;
                        row.pField = pField;
                        row.nTab = nTab;
                        row.strPage = strPage;
                        row.strLabel = LabelOf(bind, pControl, *pField);
                        if (pControl != nullptr)
                            row.strSection = pControl->property(AccessKit::s_pszSection).toString();
                        // All rows of a binding share one control and so one label; the number
                        // tells them apart, as in "Volume [3]".
                        if (bRows)
                            row.strLabel += QStringLiteral(" [%1]").arg(nRow);
                        // Compares addresses, not texts: the control's value names describe the
                        // first field only.
                        if (pName == &bind.strField)
                            AddValueNames(bind, pControl, &row.mapValues);
                        add(std::move(row));
                    }
                }
            }
        }
    }
    // A label its page shows under two headings ("MODE #2" under the audio inputs and under
    // the USB hosts) is told apart by its heading, as the page does by place. Settings of one
    // control or one row share their label and heading: the value tells them apart.
    QHash<QPair<int, QString>, QSet<QString>> mapSections;
    // All headings are gathered before any label changes, since the label is part of the key.
    // Prefixing in the same loop would miss headings that come later.
    for (const stROW& row : index.m_vRows)
        mapSections[{row.nTab, row.strLabel}].insert(row.strSection);
    for (stROW& row : index.m_vRows)
        if (mapSections.value({row.nTab, row.strLabel}).size() > 1 && !row.strSection.isEmpty() &&
            !row.strLabel.contains(row.strSection))
            row.strLabel = row.strSection + QStringLiteral(": ") + row.strLabel;
    // What no page shows keeps the catalogue's words, grouped by its area.
    for (const stFIELD& field : FieldCatalog::All())
    {
        // Works by address, so the loop must hold references; a copied field would never be found
        // and would be listed twice.
        if (index.m_mapRows.contains(&field))
            continue;
        stROW row;
        row.pField = &field;
        // "audio.volume" gives "audio"; a name without a dot is taken whole.
        const std::string strArea = field.strName.substr(0, field.strName.find('.'));
        row.strPage = LangText::Text("IDS_REPORT_OTHER") + QStringLiteral(" (") +
                      QString::fromStdString(strArea) + QLatin1Char(')');
        row.strLabel = QString::fromStdString(field.strDescription);
        add(std::move(row));
    }
    return index;
}

// Null for a field without a row. The pointer leads into this index's vector and must not outlive
// it.
const CSettingIndex::stROW* CSettingIndex::RowOf(const stFIELD* pField) const
{
    const auto it = m_mapRows.constFind(pField);
    return it == m_mapRows.constEnd() ? nullptr : &m_vRows[*it];
}

// A numeric value is first looked up among the page's names; a code without a name, or with an
// empty one, gets the catalogue's format.
QString CSettingIndex::ValueText(const stROW& row, const stKORDEXCONFIG& config)
{
    const stFIELD& field = *row.pField;
    if (field.IsNumeric())
    {
        const int32_t nValue = FieldCatalog::Load(config, field);
        if (const auto it = row.mapValues.constFind(nValue);
            it != row.mapValues.constEnd() && !it->isEmpty())
            return *it;
    }
    QString str = QString::fromStdString(FieldCatalog::FormatValue(config, field));
    // Only plain numbers get a unit, such as "40 ms"; a value named above has already returned
    // without one. The unit is an empty string where there is none, never null, as it is
    // dereferenced.
    if (field.eKind == EFieldKind::Number && *field.pszUnit != 0)
        str += QLatin1Char(' ') + QString::fromUtf8(field.pszUnit);
    return str;
}

// Numeric fields are compared by value, others by their bytes. The rows come in table order, those
// no page shows last, and point into this index.
std::vector<const CSettingIndex::stROW*> CSettingIndex::Differing(const stKORDEXCONFIG& a,
                                                                  const stKORDEXCONFIG& b) const
{
    std::vector<const stROW*> vRows;
    for (const stROW& row : m_vRows)
    {
        const stFIELD& field = *row.pField;
        const bool bDiffers =
            field.IsNumeric()
                ? FieldCatalog::Load(a, field) != FieldCatalog::Load(b, field)
                : FieldCatalog::LoadBytes(a, field) != FieldCatalog::LoadBytes(b, field);
        if (bDiffers)
            vRows.push_back(&row);
    }
    return vRows;
}
