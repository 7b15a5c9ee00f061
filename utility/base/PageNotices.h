#pragma once

#include <cstdint>

// What the main form passes on to a page besides refresh and texts: the controller's status
// notices, the clock, the firmware upload's answers, projector port data, and the views the
// export takes pictures of. Every page has them (the page base derives from this), with
// no-ops by default, so the form calls them directly.
class IPageNotices
{
public:
    virtual ~IPageNotices() = default;

    // A status answer arrived while the controller is ready: nMsg KMSG_LIVE_STATUS,
    // KMSG_STATUS (the status block), KMSG_LEVELS or KMSG_NET_STATUS.
    virtual void OnStatusNotice(int nMsg) { (void)nMsg; }
    // The controller clock was reported, or advanced by the form's one-second tick.
    virtual void OnClockNotice() {}
    // The controller acknowledged the firmware chunk at dwAddress.
    virtual void OnFirmwareAck(uint32_t dwAddress) { (void)dwAddress; }
    // A firmware chunk went unanswered.
    virtual void OnFirmwareTimeout() {}
    // The firmware upload ended with the controller's result byte (0 = success).
    virtual void OnFirmwareEnd(int nResult) { (void)nResult; }
    // Port data for this page (port 0x20 or 0x40) is waiting in the protocol object's
    // port-data queue.
    virtual void OnPortData() {}
    // The controller answered an infrared learning command with this status byte.
    virtual void OnIrLearnAnswer(int nStatus) { (void)nStatus; }

    // The export takes one picture per view: the number of views beyond the page's normal one
    // (0 = just the page), and the selection of one of them (-1 = back to the normal view).
    // Selecting a view never sends anything to the controller.
    virtual int PictureViews() const { return 0; }
    virtual void SelectPictureView(int nView) { (void)nView; }
};
