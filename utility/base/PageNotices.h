#pragma once

#include <cstdint>

// What the main form passes on to a page besides refresh and texts: the controller's status
// notices, the clock, the firmware upload's answers, projector port data, and the views the
// export takes pictures of. A page that needs any of them derives from this next to CTabPage;
// the form looks for it with dynamic_cast, so pages that need none stay untouched.
class IPageNotices
{
public:
    virtual ~IPageNotices() = default;

    // A status answer arrived while the controller is ready: nMsg 0x01 (live status), 0x02
    // (status block), 0x03 (levels) or 0x04 (network status).
    virtual void OnStatusNotice(int nMsg) { (void)nMsg; }
    // The controller clock was reported, or advanced by the form's one-second tick.
    virtual void OnClockNotice() {}
    // The controller acknowledged the firmware chunk at dwAddress.
    virtual void OnFirmwareAck(uint32_t dwAddress) { (void)dwAddress; }
    // A firmware chunk went unanswered.
    virtual void OnFirmwareTimeout() {}
    // Port data for this page is waiting in the protocol object's port-data queue; the form
    // clears the queue after this returns.
    virtual void OnPortData() {}

    // The export takes one picture per view: the number of views beyond the page's normal one
    // (0 = just the page), and the selection of one of them (-1 = back to the normal view).
    virtual int PictureViews() const { return 0; }
    virtual void SelectPictureView(int nView) { (void)nView; }
};
