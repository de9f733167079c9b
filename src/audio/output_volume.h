// The mixer library's own output volume, for machines whose sound device
// has no mixer of the engine's own to set.
#pragma once

// Percent, 0 to 100, for every sound channel and the music. The library
// keeps one volume for both sides, so the louder of the two is used. Kept
// for a mixer opened later, which takes it from mixer_output_volume.
void set_mixer_output_volume(int first, int second);
// The volume last set, in percent (100 at start).
int mixer_output_volume();
