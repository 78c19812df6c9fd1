// The printout of a waveform view: one page showing the frames the window
// shows, with bars twice as high and columns twice as wide as on screen,
// and the document's title and path in the top left corner.  Print, print
// preview and the print dialog are wx's printing framework; the view
// hands it this printout.
#pragma once

#include <wx/print.h>

namespace miravel {

class CVortaneView;

class ViewPrintout : public wxPrintout {
public:
    explicit ViewPrintout(CVortaneView* view);
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    // title + " (" + path + ")": the text written on the page.
    static wxString CaptionFor(const wxString& title, const wxString& path);

private:
    CVortaneView* view_;
};

}  // namespace miravel
