// The fader seat's two counts as the start-up constructor run's fader check
// reads them: whether the four fader tables were seated, and the words still
// zero among the 34 of the dummy, colour and brightness tables. With them go
// the two fader globals' table words and the tables' addresses, so the check
// can name what each global points at.
//
// The check reads "the 34 words" from one array whose first ten are the
// colour table's (it counts those ten as live), so the array is put together
// here: the colour table's ten words, then the dummy table's twelve and the
// brightness table's twelve. The tables themselves are not contiguous in the
// image, so a walk of 34 words from the colour table would read other data.
#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "hosting/seats/fader_seats.h"
#include "src/fader/fader.h"

#include <cstring>

FaderCheckFacts fader_check_facts() {
    static u32 words[34];
    const FaderTable order[3] = {FaderTable::Color, FaderTable::Dummy, FaderTable::Brightness};
    int at = 0;
    for (FaderTable t : order) {
        const int n = fader_table_words(t);
        std::memcpy(words + at, image_fader_table(t), sizeof(u32) * static_cast<std::size_t>(n));
        at += n;
    }
    FaderCheckFacts f{};
    f.colour_vptr = default_fader()->seat;
    f.brightness_vptr = reset_fader()->seat;
    f.colour_table = p32_narrow(image_fader_table(FaderTable::Color));
    f.brightness_table = p32_narrow(image_fader_table(FaderTable::Brightness));
    f.third_table = p32_narrow(image_fader_table(FaderTable::Base));
    f.colour_words = words;
    f.seated_before_walk = fader_seat_done();
    return f;
}
