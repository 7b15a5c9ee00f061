#pragma once

#include <cstdint>

#include <QString>

#include "protocol/firmware/FwUpload.h"
#include "protocol/firmware/Stm32Fw.h"
#include "utility/base/FwUploadQt.h"
#include "utility/pages/TabPage.h"

class CProgTextCtrl;
class CStateLamp;

// The update and maintenance page: the firmware package and its upload, the controller's model
// and version, the factory-reset data, the HDMI chip reset and the serial ports of the
// controller (format and routing).
//
// The upload runs on the firmware engine (CFwUpload) through its adapter for windows, which
// brings its reports to the page's thread; the form passes the block answers, their timeouts
// and the finish answer in, and the page only shows progress and asks. While it runs, a refresh
// or a status notice changes only the model line and the factory-data lamp.
class CTabPageUPDATE : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageUPDATE(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    ~CTabPageUPDATE() override;
    void Initialise() override;
    void Refresh() override;

    // Where packages are extracted (the data folder) and where the file dialog starts (the
    // program folder, which holds the "firmware" folder).
    void SetFolders(const QString& strDataFolder, const QString& strProgramFolder);

    // Loads a package as the browse button does, without the dialog and without messages.
    // Returns the block count, 0 on failure (the package's path is then forgotten).
    uint32_t LoadPackage(const QString& strPath);
    QString PackagePath() const { return m_strPackage; }
    const CSTM32Fw& Image() const { return m_fw; }
    CFwUpload::eSTATE UploadState() const { return m_upload.State(); }
    bool IsUploading() const { return m_upload.IsRunning(); }
    // The silence limit of the upload (tests shorten it).
    CFwUpload& Upload() { return m_upload.Engine(); }

    // Any thread: a block answer or a block timeout while blocks are going out is taken here
    // (true); otherwise false, and the notice goes its usual way.
    bool TakeBlockAnswer(uint32_t dwNextOffset) { return m_upload.TakeBlockAnswer(dwNextOffset); }
    bool TakeBlockTimeout() { return m_upload.TakeBlockTimeout(); }

    // IPageNotices
    void OnStatusNotice(int nMsg) override;
    void OnFirmwareAck(uint32_t dwAddress) override;
    void OnFirmwareTimeout() override;
    void OnFirmwareEnd(int nResult) override;

    // --- texts, apart from any window ---
    // The model and version line of the identity (empty without a ready controller).
    static QString ModelLine(const CKordexFunc& func);
    // The controller holds user factory-reset settings (bit 1 of live status byte 14).
    static bool HasFactoryData(const CKordexFunc& func);

signals:
    // The controller took the new firmware: the form closes the link and tells the user.
    void UploadCompleted();

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Browse();
    void StartUpload();
    // Back to a loaded package (or none): upload stopped, controls and progress as after a load.
    void ResetUpload();
    void ShowModelAndLamp();
    void ShowLoaded(uint32_t dwBlocks);
    void OnUploadState(CFwUpload::eSTATE eState, int nStatus);
    void OnProgress(uint32_t dwPosition, uint32_t dwBlocks);

    CSTM32Fw m_fw;
    CFwUploadQt m_upload; // after the image: its worker is gone before the image
    QString m_strPackage; // the chosen package; empty when none is loaded
    QString m_strDataFolder;
    QString m_strProgramFolder;
    CProgTextCtrl* m_pProgress = nullptr;
    CStateLamp* m_pLamp = nullptr;
};
