// Call frames as the dispatcher sees them; the frame stack arrives with
// the run engine, until then there is no current frame.
#pragma once

bool HasCurrentFrame();
