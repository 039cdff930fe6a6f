// The factories of the hosted scene rows: the title row's is the host's
// one-line forwarder to the title scene's own factory; the other rows take the
// factory of their scene class. (A unit of its own, so that a program with a
// factory double of its own does not take this one in.)

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"

fBase_c* title_scene_factory() { return dScQVNT_c_factory(); }

HostedSceneFactory* hosted_scene_factory(u16 id) { return id == 1 ? &title_scene_factory : scene_class_factory(id); }
