#include "protocol/DeviceLink.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/ConfigFile.h"
#include "protocol/KordexDevice.h"
#include "protocol/KordexFunc.h"
#include "tests/protocol/FakeLink.h"

namespace
{
// The protocol object on an in-process link to a controller model, with the owner's event
// loop as a queue of posted tasks that the test runs, and the read-all step called for every
// read answer as the main window does.
class DeviceLinkTest : public ::testing::Test
{
protected:
    DeviceLinkTest()
    {
        m_pLink = std::make_unique<CDeviceLink>(m_device, m_func,
                                                [this](std::function<void()> fnTask)
                                                { m_tasks.push_back(std::move(fnTask)); });
        m_func.AttachNetwork(m_pLink.get());
        m_func.SetNotify(&m_notify);
    }

    // Runs the posted tasks (and those they post) until none is left; returns how many ran.
    int RunTasks()
    {
        int nRun = 0;
        while (!m_tasks.empty())
        {
            auto fnTask = std::move(m_tasks.front());
            m_tasks.pop_front();
            const size_t nSeen = m_notify.m_vRx.size();
            fnTask();
            ++nRun;
            for (size_t i = nSeen; i < m_notify.m_vRx.size(); ++i)
                if (m_notify.m_vRx[i].first == KMSG_READ)
                    m_func.ReadAllStep(m_notify.m_vRx[i].second, false);
        }
        return nRun;
    }

    CKordexDevice m_device;
    CKordexFunc m_func;
    CFakeNotify m_notify;
    std::deque<std::function<void()>> m_tasks;
    std::unique_ptr<CDeviceLink> m_pLink;
};

TEST_F(DeviceLinkTest, HandshakeAndReadAllReachTheModelsRegistersOneTurnAtATime)
{
    const std::vector<uint8_t> vName = {'R', 'O', 'O', 'M'};
    m_device.WriteRegisters(0x0020, vName.data(), vName.size());
    stDEVIDENT ident;
    ident.strName = "ROOM-9";
    m_device.SetIdentity(ident);
    m_pLink->Open();
    ASSERT_EQ(m_func.Connect(true), 1);
    // The answer waits for the next turn: nothing is dispatched inside the call that sent it.
    EXPECT_TRUE(m_notify.m_vRx.empty());
    EXPECT_EQ(m_tasks.size(), 1u);
    EXPECT_EQ(m_pLink->QueuedFrames(), 1u);
    EXPECT_GT(RunTasks(), g_nReadAllEntries);
    ASSERT_TRUE(m_func.IsReady());
    EXPECT_EQ(m_pLink->QueuedFrames(), 0u);
    EXPECT_TRUE(m_notify.m_vTimeouts.empty());
    {
        auto lock = m_func.LockInfo();
        EXPECT_EQ(ConfigFile::DeviceNameUtf8(*m_func.GetIdentity()), "ROOM-9");
        EXPECT_EQ(std::vector<uint8_t>(RegisterPtr(m_func.GetConfig(), 0x0020),
                                       RegisterPtr(m_func.GetConfig(), 0x0020) + 4),
                  vName);
    }

    // A write is in the model as soon as it is sent; its answer follows on the next turn.
    const uint8_t byBeep = 0x00;
    ASSERT_EQ(m_func.WriteBlock(0x0001, &byBeep, 1, KTIMEOUT_DEFAULT), 1);
    EXPECT_EQ(m_device.ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x00});
    m_notify.m_vRx.clear();
    EXPECT_EQ(RunTasks(), 1);
    ASSERT_EQ(m_notify.m_vRx.size(), 1u);
    EXPECT_EQ(m_notify.m_vRx[0], std::make_pair(int(KMSG_WRITE), int32_t(0)));
}

TEST_F(DeviceLinkTest, AnswersOnTheirWayWhenTheLinkClosesOrGoesAreDropped)
{
    m_pLink->Open();
    ASSERT_EQ(m_func.RequestIdentity(), 1);
    m_pLink->Close();
    EXPECT_EQ(m_func.RequestIdentity(), 0) << "a closed link carries nothing";
    EXPECT_EQ(RunTasks(), 1);
    EXPECT_TRUE(m_notify.m_vRx.empty());

    // Opened again: only the new open's answers arrive.
    m_pLink->Open();
    ASSERT_EQ(m_func.RequestIdentity(), 1);
    RunTasks();
    ASSERT_FALSE(m_notify.m_vRx.empty());
    EXPECT_EQ(m_notify.m_vRx[0].first, KMSG_IDENTITY);

    m_notify.m_vRx.clear();
    ASSERT_EQ(m_func.RequestStatus(), 1);
    m_func.AttachNetwork(nullptr);
    m_pLink.reset();
    EXPECT_EQ(RunTasks(), 1);
    EXPECT_TRUE(m_notify.m_vRx.empty());
}
} // namespace
