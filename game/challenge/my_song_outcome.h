// What a host does with a finished import of the player's MIDI file, the same on every host: the
// notice for the song list, the list turned to the player's songs, and the list shown.
#pragma once

#include "game/challenge/my_songs.h"

// Logs the import's report, leaves its notice for the song list to show once, makes the player's
// songs the chosen list and, when `showList`, opens the song list now unless a run is playing or the
// splash is up (there the list shows it when it is next opened). Main thread.
void presentMySongImport(const MySongImport& outcome, bool showList);
