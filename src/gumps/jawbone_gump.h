// The jawbone's window: each tooth the jaw holds drawn in its socket.
#pragma once

#include "gumps/gump.h"

class Jawbone_object;

class Jawbone_gump : public Gump {
public:
    Jawbone_gump(Jawbone_object *jaw, int px, int py);
    void paint() override;
    // The tooth under the point, centred on it for the drag that follows.
    Game_object *find_object(int mx, int my) override;
    // Into the jaw wherever it was released.
    bool add_object(Game_object *obj, int mx, int my, int sx, int sy, bool dont_check = false,
                    bool combine = false) override;

protected:
    // Draws the tooth picture of a frame at a screen point.
    virtual void paint_tooth(int frame, int sx, int sy);

private:
    // The frames in painting order: 0 to 8, then 17 down to 9.
    static const int paint_order[18];
    Jawbone_object *jawbone;
};
