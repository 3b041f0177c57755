#pragma once
// Pictures on the diagram: the drawing of a label's picture and of a
// person's photo, installed into the model's hooks at start-up.
//
// On the screen a picture whose image is not in memory yet is read in the
// background (the picture cache's job queue); when the read is applied on
// the user-interface thread every diagram view repaints. Meanwhile a label
// shows an empty frame (its red cross is for pictures that cannot be read)
// and a person shows the symbol. A picture of a page written to a file
// cannot wait for a repaint: while a ScopedPictureReadsNow lives, the
// thread reads the images it draws at once.

// Reads pictures at once on this thread for one scope.
class ScopedPictureReadsNow {
 public:
  ScopedPictureReadsNow();
  ~ScopedPictureReadsNow();
  ScopedPictureReadsNow(const ScopedPictureReadsNow&) = delete;
  ScopedPictureReadsNow& operator=(const ScopedPictureReadsNow&) = delete;

 private:
  bool m_previous;
};

// Installs the label and person picture hooks (SetBoxPictureHooks,
// SetIndividualPictureHook).
void InstallPictureDrawing();

// Applies the background reads that finished (the main loop does it by
// itself; tests call it to wait for the pictures); the number applied.
size_t DeliverPictureReads();
