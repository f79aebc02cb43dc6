#include "ui/mdlSaveAs.h"

#include "platform/PictureSaver.h"

namespace mdlSaveAs {

bool SavePictureAs(const QWidget* janela, const QImage& imagem, const QString& arquivo, int qualidade)
{
    // The saver reports every failure through its result, so there is no error for the box here;
    // the window stays in the signature for the callers that show their own errors with it.
    Q_UNUSED(janela);
    return platform::PictureSaver::save(imagem, arquivo, qualidade);
}

} // namespace mdlSaveAs
