#pragma once
// The player's badge on the main menu (name and avatar picture) and the profile dialog where
// the name is typed and one avatar picked. Until the first save the badge shows a default
// name and picture; the first save or close of the dialog shows a one-time panel.
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace cc {

class AudioClip;
class AudioSource;
class GameObject;
class Image;
class InputField;
class Text;
struct Texture;

class PlayerProfile : public Behaviour {
 public:
  // ---- Scene-set ----
  Ref<GameObject> oneTimer;                       // shown once, after the first save or close
  Ref<Image> playerAvatar;                        // preview inside the dialog
  std::vector<std::shared_ptr<Texture>> avatars;  // the pictures, in choice order
  std::shared_ptr<Texture> defaultAvatar;         // shown until a profile is saved
  std::vector<Ref<GameObject>> highlighters;      // one per avatar, same order
  Ref<InputField> nameInputField;
  Ref<GameObject> profileCanvas;                  // the dialog
  Ref<Text> playerName;                           // name on the badge
  Ref<Image> playerImage;                         // picture on the badge
  Ref<AudioSource> source;
  std::shared_ptr<AudioClip> clip;

  // Button handlers.
  void OnPlayerProfileClick();
  void OnAvatarClick(int no);
  void OnSave();
  void OnCloseProfile();
  void PlayButtonSound();

  void Start() override;

 private:
  // The picture for a stored avatar index; the default one for an index the list lacks.
  std::shared_ptr<Texture> AvatarPicture(int index) const;
  void ShowOneTimerOnce();

  int avatarSelected = 0;
};

}  // namespace cc
