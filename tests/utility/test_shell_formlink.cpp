// The utility's link on its own, without a window: a close that is asked for again, a
// connection asked for while the link closes, and the end of the program in the middle of a
// close. Links inside the program serve a controller model; the network link talks to the
// simulator on loopback.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "protocol/DeviceLink.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/KordexDevice.h"
#include "protocol/KordexFunc.h"
#include "tests/link/LinkTimingUtil.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/shell/FormLink.h"

namespace
{
// A controller model with its link inside the program, answering on the event loop.
struct stLOCAL
{
    stLOCAL(CKordexFunc& func, QObject& context)
        : device(stDEVFACTORY{FactoryDefaults::Registers(), FactoryDefaults::Status()}),
          link(device, func,
               [&context](std::function<void()> fnTask)
               { QMetaObject::invokeMethod(&context, std::move(fnTask), Qt::QueuedConnection); })
    {
    }
    CKordexDevice device;
    CDeviceLink link;
};

class ShellFormLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellTestApp();
        ASSERT_TRUE(m_tmp.isValid());
        m_pRuntimeEnv = std::make_unique<CEnvGuard>("XDG_RUNTIME_DIR", m_tmp.path());
        m_pLink = std::make_unique<CFormLink>(m_func, LinkTest::Unhurried());
        QObject::connect(m_pLink.get(), &CFormLink::Closing, &m_context,
                         [this] { m_vEvents.push_back("closing"); });
        QObject::connect(m_pLink.get(), &CFormLink::Closed, &m_context,
                         [this] { m_vEvents.push_back("closed"); });
        QObject::connect(m_pLink.get(), &CFormLink::Ready, &m_context,
                         [this] { m_vEvents.push_back("ready"); });
    }
    void TearDown() override
    {
        m_pLink.reset();
        m_pRuntimeEnv.reset();
    }

    stLOCAL& NewLocal()
    {
        m_vLocals.push_back(std::make_unique<stLOCAL>(m_func, m_context));
        return *m_vLocals.back();
    }
    bool WaitClosed()
    {
        return QTest::qWaitFor([this] { return !m_pLink->HasLink(); }, 10000);
    }
    // Until the link has told that the record is ready.
    bool WaitReady()
    {
        return QTest::qWaitFor([this] { return !m_vEvents.empty() && m_vEvents.back() == "ready"; },
                               10000);
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<CEnvGuard> m_pRuntimeEnv;
    CKordexFunc m_func;
    QObject m_context;
    std::vector<std::unique_ptr<stLOCAL>> m_vLocals;
    std::vector<std::string> m_vEvents;
    std::unique_ptr<CFormLink> m_pLink;
};
} // namespace

TEST_F(ShellFormLink, CloseAskedForAgainJoinsTheCloseThatRuns)
{
    stLOCAL& local = NewLocal();
    ASSERT_TRUE(m_pLink->StartLocal(local.link));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(m_pLink->IsLocalAttached());

    m_pLink->Close([this] { m_vEvents.push_back("first done"); });
    EXPECT_TRUE(m_pLink->IsClosing());
    EXPECT_FALSE(local.link.IsOpen());
    m_pLink->Close([this] { m_vEvents.push_back("second done"); });
    m_pLink->Close();
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"ready", "closing", "closed", "first done",
                                                   "second done"}));
    EXPECT_FALSE(m_pLink->IsLocalAttached());
    EXPECT_FALSE(m_func.IsReady());

    // A close with nothing open still ends, and tells so.
    m_vEvents.clear();
    m_pLink->Close([this] { m_vEvents.push_back("done"); });
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"closing", "closed", "done"}));
}

TEST_F(ShellFormLink, OnlyTheNewestOpenWaitsForTheClose)
{
    stLOCAL& first = NewLocal();
    stLOCAL& second = NewLocal();
    stLOCAL& third = NewLocal();
    ASSERT_TRUE(m_pLink->StartLocal(first.link));
    ASSERT_TRUE(WaitReady());
    m_vEvents.clear();

    // Asked for while the first is attached: its close starts; asked for again while it runs:
    // the second request takes the place of the first.
    const auto Opener = [this](stLOCAL& local, const char* pszName)
    {
        return [this, &local, pszName]
        {
            m_vEvents.push_back(pszName);
            EXPECT_FALSE(m_pLink->HasLink()) << pszName;
            EXPECT_TRUE(m_pLink->StartLocal(local.link)) << pszName;
        };
    };
    m_pLink->OpenAfterClose(Opener(second, "open second"));
    EXPECT_TRUE(m_pLink->IsClosing());
    m_pLink->OpenAfterClose(Opener(third, "open third"));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"closing", "closed", "open third", "ready"}));
    EXPECT_FALSE(first.link.IsOpen());
    EXPECT_FALSE(second.link.IsOpen());
    EXPECT_TRUE(third.link.IsOpen());
    EXPECT_TRUE(m_pLink->IsLocalAttached());
    EXPECT_FALSE(m_pLink->IsClosing());

    // With nothing attached a close still comes first, and the request runs after it.
    m_pLink->CloseNow();
    EXPECT_FALSE(third.link.IsOpen());
    m_vEvents.clear();
    m_pLink->OpenAfterClose(Opener(second, "open second"));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"closing", "closed", "open second", "ready"}));
}

TEST_F(ShellFormLink, EndingInTheMiddleOfACloseWaitsForIt)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nPort, 0);
    ASSERT_EQ(m_pLink->StartNetwork("127.0.0.1:" + std::to_string(nPort)),
              CFormLink::EOpen::Started);
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(m_pLink->IsNetworkAttached());
    EXPECT_TRUE(m_pLink->IsSocketOpen());

    // The disconnect frame goes out from the close thread; the link goes before its end is
    // told, which then is not (nothing of it may run after the link is gone).
    bool bDone = false;
    m_pLink->Close([&bDone] { bDone = true; });
    EXPECT_TRUE(m_pLink->IsClosing());
    m_pLink.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bDone);
    EXPECT_EQ(m_vEvents, (std::vector<std::string>{"ready", "closing"}));
    sim.Stop();
}

TEST_F(ShellFormLink, AddressesThatCannotBeOpened)
{
    // No name server is asked for any of them.
    for (const char* pszAddress :
         {"", ":7000", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:x", "10.0.0"})
    {
        EXPECT_EQ(m_pLink->StartNetwork(pszAddress), CFormLink::EOpen::Unusable) << pszAddress;
        EXPECT_FALSE(m_pLink->HasLink()) << pszAddress;
    }
}
