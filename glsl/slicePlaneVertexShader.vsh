#version 120

// A slice plane in the 3D view: model-space corners placed as Render places the volume, with the
// volume's texture coordinate at each.
uniform mat4 modelToClip;

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = modelToClip * gl_Vertex;
}
