#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class QLabel;
class QWidget;

// The lasting state of the connection under the connection bar ("● Reading the settings from
// 10.0.4.21:65535"), which no message clears: where the link goes, as a text key and its
// argument, so that it follows a language switch, and what the link has come to. How far a read
// has come is the status line's alone, so that one figure shows.
class CLinkIndicator
{
public:
    enum class EState
    {
        Idle,
        Searching,
        Reading,
        Ready,
        Lost,
        NotFound,
    };

    explicit CLinkIndicator(QLabel& label);
    // The connection bar's controls describe the link's state for assistive tools: a screen
    // reader says it when one of them takes the focus (pages that lock give it to them), and
    // says a change of it while one has the focus (a connect or disconnect just pressed).
    void DescribeOn(std::vector<QWidget*> vWidgets) { m_vDescribed = std::move(vWidgets); }

    // Progress of the read-all sequence in percent, rounded half up.
    static int ReadProgress(int nReadIndex);

    // A new attempt to the place named by the text key and its argument (may be empty).
    void Begin(const char* pszPlaceKey, const QString& strPlaceArg);
    void SetState(EState eState);
    // A notice of the link: the first answer turns a search into reading. bLinked: a link is
    // there and not closing.
    void Follow(int nMsg, int32_t nResult, bool bLinked);
    // Shows the texts again (after a language switch).
    void Show();

    EState State() const { return m_eState; }
    QString Text() const;
    // The place ("network 10.0.4.21:65535") in the current language.
    QString Place() const;

private:
    QLabel& m_label;
    std::vector<QWidget*> m_vDescribed;
    EState m_eState = EState::Idle;
    const char* m_pszPlaceKey = nullptr;
    QString m_strPlaceArg;
    bool m_bAnswered = false;
};
