#pragma once
// The user's rights in the current window, from the suite's session package: each of insert,
// update and delete is denied when the package says 1 and allowed otherwise (null included).

namespace orvex::framework {

struct TDireitos {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// Reads the rights on "Data_Base" (the query is freed also when it fails).
TDireitos LeDireitos();

}  // namespace orvex::framework
