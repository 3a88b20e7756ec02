// The placeholder of the client's MAPI mailer (MapiMailer.h): nothing is ever sent.
#include "MapiMailer.h"

MapiMailer::MapiMailer(HWND window, OmbraKalender* engine, int) : m_window(window), m_engine(engine) {}

MapiMailer::~MapiMailer() = default;

int MapiMailer::SendTermin(const OmbraTermin*, const OmbraBenutzer*, const String&, long, int) { return 0; }

int MapiMailer::SendEreignis(const OmbraEreignis*, const OmbraBenutzer*, const String&, long, int) { return 0; }

int MapiMailer::SendAufgabe(const OmbraAufgabe*, const OmbraBenutzer*, const String&, long, int) { return 0; }

int MapiMailer::SendErinnerung(const OmbraErinnerung*, const OmbraBenIdList&) { return 0; }
