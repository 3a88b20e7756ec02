#pragma once
// Plays a sound file of the program's own folder (the reminder dialogs' "alarm.wav") without
// waiting for it. winmm.dll is taken from the system folder only and stays loaded for the rest
// of the run, since the sound plays on after the call returns. Nothing happens when the
// library, its PlaySoundA or the program's path cannot be had.
void PlayProgramFolderSound(const char* fileName);
