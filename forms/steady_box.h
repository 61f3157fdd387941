// A flat box for widgets that lie flat on a background of their own colour. FLTK greys
// the colour of an inactive widget's box, which then shows as a darker block on that
// background; this box keeps the colour, and the label alone is greyed.
#pragma once

#include <FL/Enumerations.H>

namespace qel {

Fl_Boxtype steady_flat_box();

}  // namespace qel
