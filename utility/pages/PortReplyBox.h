#pragma once

#include <cstdint>
#include <functional>

#include <QLineEdit>
#include <QTimer>

class CSafeBuffer;

// A read-only box that shows what equipment on one of the controller's serial ports answered,
// as command text. After a test it waits a while for the answer and then says that none came,
// so a silent projector never leaves an older answer standing.
class CPortReplyBox : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int s_nWaitMs = 5000;

    // fnCharShown: whether bytes show as characters where they read.
    CPortReplyBox(uint8_t byPort, std::function<bool()> fnCharShown, QWidget* pParent = nullptr);

    // Takes the first record of the port-data queue when it is this port's, and shows it.
    bool Take(CSafeBuffer& queue);
    // Empties the box and waits for the answer to what was just sent.
    void Wait();
    // The wait's end, as if its time ran out (tests). False when none was running.
    bool FireTimeout();
    // Empties the box: no answer and no note.
    void Reset();
    // Shows the note again in the current language.
    void ApplyTexts();

private:
    void SetNote(const char* pszKey);

    uint8_t m_byPort;
    std::function<bool()> m_fnCharShown;
    QTimer m_timer;
    const char* m_pszNote = nullptr;
};
