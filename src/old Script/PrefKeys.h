// Every key the game keeps in the preference store, with its type. The game
// reads and writes them only through PrefStore, by these names.
//
//   key                 type    values / meaning
//   FirstTime           string  "yes" until the first play-through is finished
//   new                 string  "no" once a play-through was finished (has-key only)
//   complete            string  "yes": the next dress-up entry draws a new outfit
//   Dress, Skirt, Hairs string  names of the items worn when the play-through began
//   Color               string  "col1".."col4": the tint of the character
//   countop             int     accepted reshuffles modulo 3
//   countch             int     pet picks modulo 2
//   petnu               int     1..6: the pet of the show; 0 none picked yet
//   flashes             string  "yes"/"no": show taps blink the torch
//   LastImage           int     number of the next saved photo's file name
//   Vibration           int     1 = vibrate (never written by the game)
//   sound, music        string  "yes"/"no"
//   first_term_policy   int     0 = the privacy consent is still to be given
//   CameraSize          float   the fitted orthographic size; 0 = not fitted
#pragma once

namespace PrefKeys {

inline constexpr const char* FirstTime = "FirstTime";
inline constexpr const char* New = "new";
inline constexpr const char* Complete = "complete";
inline constexpr const char* Dress = "Dress";
inline constexpr const char* Skirt = "Skirt";
inline constexpr const char* Hairs = "Hairs";
inline constexpr const char* Color = "Color";
inline constexpr const char* Countop = "countop";
inline constexpr const char* Countch = "countch";
inline constexpr const char* Petnu = "petnu";
inline constexpr const char* Flashes = "flashes";
inline constexpr const char* LastImage = "LastImage";
inline constexpr const char* Vibration = "Vibration";
inline constexpr const char* Sound = "sound";
inline constexpr const char* Music = "music";
inline constexpr const char* FirstTermPolicy = "first_term_policy";
inline constexpr const char* CameraSize = "CameraSize";

// Settings are stored as these two strings and tested for equality with Yes.
inline constexpr const char* Yes = "yes";
inline constexpr const char* No = "no";

}  // namespace PrefKeys
