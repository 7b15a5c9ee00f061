#pragma once

#include <cstdint>
#include <vector>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/pages/BoundWidget.h"

class CPortReplyBox;
class QLineEdit;

// The serial command editor of one projector (index 0 or 1): serial parameters, timings, the
// input per mode and the command slots, each written as soon as it changes; test buttons, the
// lamp hours and the projector's replies. Command boxes are read as command text; a box that
// does not read is marked and nothing is written.
class CSubPROJSerial : public CBoundWidget
{
    Q_OBJECT

public:
    CSubPROJSerial(CKordexFunc* pFunc, int nProjector, QWidget* pParent = nullptr);
    int Projector() const { return m_nProjector; }
    uint8_t ReplyPort() const;

    void Refresh() override;
    void ApplyTexts() override;
    // Shows the lamp hours of the live status.
    void ShowLampHours();
    // Takes the first record of the port-data queue when it is this projector's reply.
    bool ShowReplyData();
    CPortReplyBox* ReplyBox() const { return m_pReply; }

    // Protocol files, started by the page's buttons.
    bool ExportFile(const QString& strPath);
    // An import either takes the whole file or changes nothing: the name it stored, or the
    // message (body, line feed, caption) saying why the file was refused.
    struct stIMPORT
    {
        bool bOk = false;
        QString strName;
        QString strMessage;
    };
    stIMPORT ImportFile(const QString& strPath);

    // Writes the slot from its box (changed or not) and has the controller send it; the reply
    // box then waits for the answer. False when the box does not read or nothing was sent.
    bool TestSlot(int nSlot);
    // The edit of a slot, or nullptr.
    QLineEdit* SlotEdit(int nSlot) const;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Build();
    bool CharDisplay() const;
    // The registers of a command slot, from its fields.
    FieldCatalog::stSPAN SlotSpan(int nSlot) const;
    std::vector<uint8_t> RecordSlot(int nSlot) const;

    int m_nProjector;
    CPortReplyBox* m_pReply = nullptr;
};
