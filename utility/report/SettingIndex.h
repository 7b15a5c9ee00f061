#pragma once

#include <cstdint>
#include <vector>

#include <QHash>
#include <QString>

#include "protocol/KordexInfo.h"

class CMainForm;
struct stFIELD;

// Every named setting as the pages show it: the page it is on, the page's own label for it
// and the names the page gives its values (a radio's text, a list's entry), in the language
// shown now. Built from the pages' binding tables and their controls' names; settings no page
// binds keep the catalogue's description and value names. Comparisons and reports read
// values through it, so a value reads as it does on its page.
class CSettingIndex
{
public:
    struct stROW
    {
        const stFIELD* pField = nullptr;
        int nTab = -1;                     // the page's tab; -1 for a setting no page shows
        QString strPage;                   // the tab's title
        QString strLabel;                  // the page's label of the setting
        QString strSection;                // the heading it stands under on its page
        QHash<int32_t, QString> mapValues; // value code -> the page's name for it
    };

    // Makes every page (so each one's bindings and texts are there) and reads them.
    static CSettingIndex Build(CMainForm& form);

    const std::vector<stROW>& Rows() const { return m_vRows; }
    const stROW* RowOf(const stFIELD* pField) const;

    // The value as its page shows it: a value name, a number in its unit, text, an address.
    static QString ValueText(const stROW& row, const stKORDEXCONFIG& config);
    // The rows where two configurations hold different values, in page order.
    std::vector<const stROW*> Differing(const stKORDEXCONFIG& a, const stKORDEXCONFIG& b) const;

    // A label with its value names: the first part of a choice's name ("group: own text")
    // that is not the choice's own text. Plain arithmetic on texts, for tests.
    static QString LabelOfChoice(const QString& strName, const QString& strOwn);

private:
    std::vector<stROW> m_vRows;
    QHash<const stFIELD*, size_t> m_mapRows;
};
