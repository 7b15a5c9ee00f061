#pragma once

#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QObject>

#include "protocol/ImportRun.h"
#include "utility/shell/MainForm.h"

class CKordexFunc;

// The utility's side of an import (CImportRun): it sends what the run hands out, feeds it the
// answers as they reach the form, waits out the controller's delay before "apply" with a timer
// and tells the result. The pages stay held from the writes until the confirmed read-back is in
// the record; the interface stays responsive. The object belongs to the form and deletes
// itself once it reported.
class CImportRunner : public QObject
{
    Q_OBJECT

public:
    // Parses strFile over a copy of the record (pFile) and keeps the record itself (pHeld);
    // the result of ConfigFile::ReadFile, CF_UNREADABLE without a record.
    static int Parse(CKordexFunc& func, const std::string& strFile, stKORDEXCONFIG* pFile,
                     stKORDEXCONFIG* pHeld, ConfigFile::stCONFIGPARSE* pParse);
    // Imports strFile once the record was read fresh; the network block only with bNetwork.
    static void Start(CMainForm& form, const std::string& strFile, bool bNetwork);

private:
    explicit CImportRunner(CMainForm& form);
    bool Begin(const std::string& strFile, bool bNetwork);
    // Sends what the run hands out until it waits for an answer, the delay or is finished.
    void Pump();
    void OnRxData(int nMsg, int32_t nResult);
    void Finish();

    CMainForm& m_form;
    std::unique_ptr<CImportRun> m_pRun = std::make_unique<CImportRun>();
    QElapsedTimer m_sinceWrites; // from the first write: the delay before "apply" counts from it
    bool m_bDelaying = false;
    bool m_bDone = false;
};
