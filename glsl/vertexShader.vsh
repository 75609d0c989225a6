#version 120

// Places the unit proxy cube with the three matrices; the fixed-function matrices stay identity.
uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;

// The fragment's point on the cube in model space, which is also the volume's texture space.
varying vec3 modelPoint;

void main()
{
    modelPoint = gl_MultiTexCoord0.xyz;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * gl_Vertex;
}
