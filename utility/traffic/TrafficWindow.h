#pragma once

#include <QTimer>
#include <QWidget>

#include "link/FrameRing.h"
#include "utility/traffic/TrafficModel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// The traffic window: every frame the utility's links send and receive, as a technician's
// serial terminal shows it, with filters, pause, clear, copy and save (text or capture file).
// It taps the links only while it is shown; closed, it costs the links one atomic load per
// frame. Frames are kept in a ring of CFrameRing::s_nDefaultFrames (older ones are dropped).
class CTrafficWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int s_nRefreshMs = 100;

    explicit CTrafficWindow(QWidget* pParent = nullptr);
    ~CTrafficWindow() override;

    CTrafficModel& Model() { return m_model; }
    CFrameRing& Ring() { return m_ring; }
    QTableView* View() const { return m_pView; }
    // Takes the frames that arrived (the timer's work; tests call it themselves).
    void Refresh();
    void SetPaused(bool bPaused);
    bool IsPaused() const;
    // Writes the shown rows; false with a reason.
    bool SaveText(const QString& strPath, QString* pError) const;
    bool SaveCapture(const QString& strPath, QString* pError) const;
    // The selected rows as text lines, also put on the clipboard.
    QString CopySelection();
    void ApplyTexts();

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void ApplyFilter();
    void OnSaveText();
    void OnSaveCapture();

    CFrameRing m_ring;
    CTrafficModel m_model;
    QTimer m_timer;
    bool m_bTapped = false;
    QTableView* m_pView = nullptr;
    QComboBox* m_pDirection = nullptr;
    QComboBox* m_pCommand = nullptr;
    QLineEdit* m_pAddressFrom = nullptr;
    QLineEdit* m_pAddressTo = nullptr;
    QLineEdit* m_pText = nullptr;
    QCheckBox* m_pPause = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pSaveText = nullptr;
    QPushButton* m_pSaveCapture = nullptr;
};
