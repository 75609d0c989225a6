#version 120

// A slice view's rectangle in window pixels, with the volume's texture coordinate at each corner.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
