#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include "agent/LumorAgent.h"
#include "agent/MainFrm.h"
#include "agent/TrayCtrl.h"

// Shared pieces of the agent tests: the application object, temporary folders, settings files
// and waiting on the event loop for a condition.
namespace AgentTest
{
// One QApplication for the whole test program (offscreen platform from the test's environment).
inline QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "test_agent";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

// Runs the event loop until fnDone holds or nTimeoutMs passes; returns fnDone's last value.
inline bool WaitFor(const std::function<bool()>& fnDone, int nTimeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!fnDone())
    {
        if (timer.elapsed() > nTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Writes LUMOR.ini with the given "KEY=value" lines in section DEFAULT.
inline void WriteSettings(const QString& sPath, const std::vector<std::string>& vLines)
{
    std::string sText = "[DEFAULT]\n";
    for (const auto& s : vLines)
        sText += s + "\n";
    QFile file(sPath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(sText.data(), static_cast<qint64>(sText.size()));
}

constexpr uint32_t s_dwLoopback = 0x7F000001u; // 127.0.0.1

inline stAdapterInfo Adapter(std::initializer_list<uint8_t> lstMac)
{
    stAdapterInfo st;
    st.sName = QStringLiteral("eth0");
    st.nType = 6;
    for (const uint8_t by : lstMac)
        st.abyAddress[st.nAddressLength++] = by;
    return st;
}
} // namespace AgentTest
