#pragma once
// The 40 ".add" names the worker answers, in the order in which a request's url is compared
// with them: the 17 of the client interface, then the 23 form actions of the browser. Each
// name is compared as a whole and without regard to case, first with a leading "/", then with
// a leading "\" (the engine has turned every "/" of the url into "\", so the second form is
// the one that matches); a url with a path before the name or more after it matches nothing.
#include <string>

enum class AddUrl : int {
    TidoraLogin,
    TidoraLogout,
    TidoraGetUnique,
    TidoraGetKalRight,
    TidoraGetKalId,
    TidoraGetKals,
    TidoraGetAz,
    TidoraSearch,
    TidoraGetObjects,
    TidoraGetObject,
    TidoraGetTermine,
    TidoraGetEreignisse,
    TidoraGetAufgaben,
    TidoraSaveAufgabe,
    TidoraSaveEreignis,
    TidoraSaveTermin,
    TidoraMultiOperation,
    DoLogin,
    DoLogout,
    ChangeDate,
    CreateNewTermin,
    CreateNewTerminSerie,
    SaveTermin,
    EditTermin,
    CancelEdit,
    DeleteTermin,
    CreateNewEreignis,
    CreateNewEreignisSerie,
    DeleteEreignis,
    EditEreignis,
    SaveEreignis,
    CreateNewAufgabe,
    CreateNewAufgabenSerie,
    DeleteAufgabe,
    EditAufgabe,
    SaveAufgabe,
    SetSettings,
    Search,
    SearchFree,
    SearchFreeCont,
    None = -1,
};

constexpr int AddUrlCount = 40;
constexpr int AddUrlClientCount = 17;   // AddUrl values below this are the client interface's

// The name of an entry with its leading "/" ("/tidoralogin.add"); null outside the table.
const char* AddUrlName(AddUrl url);
// The entry the url names, or AddUrl::None.
AddUrl FindAddUrl(const std::string& url);
