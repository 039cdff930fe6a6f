// The files and file records of the classes the demo's course stands up
// (tests/support/demo/course.cpp names one function of these per class): the
// models, animations and collision files each class loads, put on the demo
// cartridge at the handles and archive members the class's code names them
// by, and the records of them that the class's tables hold.
#pragma once

class DemoSet;

void demo_player_files(DemoSet& set);
void demo_coin_files(DemoSet& set);
void demo_red_coin_files(DemoSet& set);
void demo_question_block_files(DemoSet& set);
void demo_sign_post_files(DemoSet& set);
void demo_walking_bomb_files(DemoSet& set);
void demo_power_star_files(DemoSet& set);
