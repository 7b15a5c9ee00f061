#pragma once

#include <cstdint>
#include <vector>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/pages/BoundWidget.h"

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
    uint8_t ReplyPort() const { return m_nProjector == 0 ? 0x20 : 0x40; }

    void Refresh() override;
    void ApplyTexts() override;
    // Shows the lamp hours of the live status.
    void ShowLampHours();
    // Takes the first record of the port-data queue when it is this projector's reply.
    bool ShowReplyData();

    // Protocol files, started by the page's buttons. Import returns the name it stored (empty
    // when nothing was imported).
    bool ExportFile(const QString& strPath);
    QString ImportFile(const QString& strPath);

    // Stores one slot from its box (forced: written even when unchanged); false when the box
    // does not read.
    bool StoreSlot(int nSlot, bool bForce);
    // The edit of a slot, or nullptr.
    QLineEdit* SlotEdit(int nSlot) const;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Build();
    void FillSlots();
    bool CharDisplay() const;
    void MarkBox(QLineEdit* pEdit, bool bBad);
    // The registers of a command slot, from its fields.
    FieldCatalog::stSPAN SlotSpan(int nSlot) const;
    std::vector<uint8_t> RecordSlot(int nSlot) const;
    // Writes one field of the projector's settings block.
    int WriteHeader(const char* pszPart, uint32_t dwTimeoutMs = 1000);

    int m_nProjector;
};
