#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "protocol/KordexInfo.h"
#include "utility/report/SettingIndex.h"

class CMainForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// File > Compare: the controller (or the open file) against the factory settings, a
// configuration file or a revision of the backup history, setting by setting as the pages
// name them, grouped by page. The technician picks rows and puts their other value back: the
// fields are written as the pages write them (bytes shared with other fields read from the
// controller first), the record is read back, the pages show it, and a value the controller
// did not take is named.
class CCompareDialog : public QDialog
{
    Q_OBJECT

public:
    enum class ESource
    {
        Factory,
        File,
        History,
    };

    explicit CCompareDialog(CMainForm& form, QWidget* pParent = nullptr);
    ~CCompareDialog() override;

    void ApplyTexts();
    // Reads the repository (the field's, else the utility's setting, else KORDEX_BACKUP_GIT)
    // and lists its units and the chosen unit's revisions.
    void LoadHistory();
    // Compares with the chosen source and fills the table; false with the reason shown.
    bool RunCompare();
    // Writes the other side's values of the checked rows. Returns the number of settings sent
    // (0 when none was checked or none could be).
    int PutBack();

    // The differing settings the table shows now, in its order.
    const std::vector<const CSettingIndex::stROW*>& Differences() const { return m_vDiffs; }
    QTreeWidget* Table() const { return m_pTable; }
    QString ResultText() const;

signals:
    // A put-back was read back: nRefused of nWritten settings did not take their value.
    void PutBackDone(int nWritten, int nRefused);

private:
    bool LoadOther(stKORDEXCONFIG* pConfig, QString* pError);
    // The repository typed or browsed for: saved in the utility's settings, then read.
    void ChooseRepository();
    void LoadRevisions();
    void UpdateEnabled();
    void OnReadBack(bool bOk, std::vector<const stFIELD*> vFields);
    void ShowResult(const QString& strText, bool bBad = false);

    CMainForm& m_form;
    QRadioButton* m_pFactory = nullptr;
    QRadioButton* m_pFile = nullptr;
    QRadioButton* m_pHistory = nullptr;
    QLineEdit* m_pFilePath = nullptr;
    QPushButton* m_pFileBrowse = nullptr;
    QLabel* m_pRepoLabel = nullptr;
    QLineEdit* m_pRepo = nullptr;
    QPushButton* m_pRepoBrowse = nullptr;
    QLabel* m_pUnitLabel = nullptr;
    QComboBox* m_pUnit = nullptr;
    QLabel* m_pRevisionLabel = nullptr;
    QComboBox* m_pRevision = nullptr;
    QPushButton* m_pRun = nullptr;
    QLabel* m_pResult = nullptr;
    QTreeWidget* m_pTable = nullptr;
    QPushButton* m_pSelectAll = nullptr;
    QPushButton* m_pPutBack = nullptr;
    QPushButton* m_pClose = nullptr;

    CSettingIndex m_index;
    std::unique_ptr<stKORDEXCONFIG> m_pOther;
    std::vector<const CSettingIndex::stROW*> m_vDiffs;
    bool m_bWriting = false;
};
