// The front end's UI and lobby self-test (VORNAX_SOCIAL_SELFTEST): its checks
// printed as "[social-test] <check> PASS|FAIL", its screenshots written into
// the current folder. Runs on the front end's set-up (window, menu picture)
// in place of the menu loop; 0 when every check passed, else -1.
#pragma once

int menu_social_selftest();
