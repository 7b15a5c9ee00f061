#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "protocol/ConfirmRead.h"
#include "protocol/KordexInfo.h"
#include "utility/shell/MainForm.h"

// The second read of an export: the configuration is read again block by block while the
// interface stays responsive, and the file is written only from blocks whose reads agree
// (the frame checksum lets a flipped top bit through). The object belongs to the form and
// deletes itself once it reported.
class CExportConfirm : public QObject
{
    Q_OBJECT

public:
    // nResult 1: the file and the pictures were written; 0: nothing was written, for the
    // reason given.
    using Done = std::function<void(int nResult, const QString& strReason)>;

    // Starts the reads; fnDone runs on the interface thread once the export ended.
    static void Start(CMainForm& form, const QString& strFile, QStringList* pvPictures, Done fnDone);

private:
    CExportConfirm(CMainForm& form, QString strFile, QStringList* pvPictures, Done fnDone);
    bool Begin();
    void OnRxData(int nMsg, int32_t nResult);
    void Finish(int nResult, const QString& strReason);

    CMainForm& m_form;
    QString m_strFile;
    QStringList* m_pvPictures;
    Done m_fnDone;
    stKORDEXIDENT m_ident{};
    CConfirmRead m_confirm;
    bool m_bDone = false;
};
