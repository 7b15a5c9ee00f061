#pragma once

#include "utility/pages/TabPage.h"

class CSubPROJSerial;
class CSubPROJIR;

// A projector page (one instance per projector): name, control type, the protocol file
// buttons and the editor of the chosen type. Projector #1 has a serial and an infrared editor,
// projector #2 only a serial one.
class CTabPagePROJ : public CTabPage
{
    Q_OBJECT

public:
    CTabPagePROJ(CKordexFunc* pFunc, int nProjector, QWidget* pParent = nullptr);
    void Initialise() override;
    void ApplyTexts() override;
    void Refresh() override;
    int Projector() const { return m_nProjector; }

    void OnStatusNotice(int nMsg) override;
    void OnPortData() override;
    void OnIrLearnAnswer(int nStatus) override;

    CSubPROJSerial* SerialEditor() const { return m_pSerial; }
    CSubPROJIR* IrEditor() const { return m_pIr; }
    // The folder of protocol files in the data folder; made, with a sample file, when missing.
    static QString ProtocolFolder();

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Import();
    void Export();
    // The file filter of a language key (the filter, a line break, the default extension).
    QString FileFilter(const char* pszKey) const;

    int m_nProjector;
    CSubPROJSerial* m_pSerial = nullptr;
    CSubPROJIR* m_pIr = nullptr;
};
